#pragma once
// The plug-in window inside the host's window. When the host hands over a window record, the library builds
// the process's view and routes the window's clicks, full redraws and idle to it, as it does for any view.
class CProcess;

// Opens the process's window in `port`, or closes it when `port` is null. A port that is not a host window
// record reaches the process alone.
void RTASSetViewPort(CProcess* process, void* port);
// Takes the window away from a process that is about to be deleted: the window closes first.
void RTASReleaseViewPort(CProcess* process);
