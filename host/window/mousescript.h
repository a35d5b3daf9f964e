#pragma once
// Mouse scripts: the small text format with which tests and `tamblor editor` drive an editor.
//
//   # comment
//   press X Y [mods]      button down at (X, Y)
//   move X Y [mods]       pointer moves (drags while the button is down)
//   release X Y [mods]    button up
//   idle N                N idle calls (during a drag: N polls with nothing changed)
//
// mods: any of shift, command, option, control, separated by blanks or '+'. Each line carries the
// modifiers held at that moment. A drag loop polls the mouse once per step of the script, and a
// release is played as a move to its point followed by the button going up.
//
// Example: drag a knob up 20 pixels, the last 10 with Command held, then Option-click it.
//   press 43 43
//   move 43 33
//   move 43 23 command
//   release 43 23 command
//   press 43 43 option
//   release 43 43
#include <cstdint>
#include <string>
#include <vector>

namespace tamblor::window {

struct MouseEvent {
    enum class Kind { Press, Move, Release, Idle };
    Kind kind = Kind::Move;
    int x = 0;
    int y = 0;
    uint32_t modifiers = 0;  // TAMBLOR_MOD_* bits
    int count = 0;           // Idle only
    int line = 0;            // source line, for messages
};

struct MouseScript {
    std::vector<MouseEvent> events;
};

// Parses a script. On failure returns false and says why (with the line number) in *error.
bool parseMouseScript(const std::string& text, MouseScript& out, std::string* error = nullptr);
bool loadMouseScript(const std::string& path, MouseScript& out, std::string* error = nullptr);

// Text of one modifier set as the script writes it ("shift+command"), empty for none.
std::string modifierText(uint32_t modifiers);

}  // namespace tamblor::window
