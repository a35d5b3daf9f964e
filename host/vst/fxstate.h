#pragma once
// VST 2 program and bank files (.fxp, .fxb): the standard big-endian containers for a plug-in's
// parameters or its opaque chunk, so that state moves between this host and other VST hosts.
#include <memory>
#include <string>

#include "outputfile.h"
#include "vst2plugin.h"

namespace tamblor::host {

// Builds the file image: a bank (all programs) or the current program; the chunk form when the plug-in
// declares programsAreChunks, parameter values otherwise.
bool saveFxState(Vst2Plugin& plugin, bool bank, std::string& image, std::string& error);
// Restores from an image made by any host; refuses images of another plug-in or of bad size.
bool loadFxState(Vst2Plugin& plugin, const std::string& image, std::string& error);

// File forms: .fxb saves a bank, anything else (.fxp) the current program.
bool saveFxFile(Vst2Plugin& plugin, const std::string& path, std::string& error);
// The same written to its temporary file only, to be committed once the command has succeeded.
std::unique_ptr<OutputFile> stageFxFile(Vst2Plugin& plugin, const std::string& path, std::string& error);
bool loadFxFile(Vst2Plugin& plugin, const std::string& path, std::string& error);

}  // namespace tamblor::host
