#pragma once
// The runtime's global objects: Screen, App, DoEvents and SendKeys.

#include <chrono>
#include <cstdint>
#include <string>

namespace vb {

class Control;
class Form;

// The MousePointer values of the runtime's controls and of Screen.
inline constexpr std::int16_t vbDefault = 0, vbArrow = 1, vbCrosshair = 2, vbIbeam = 3, vbIconPointer = 4,
                              vbSizePointer = 5, vbSizeNESW = 6, vbSizeNS = 7, vbSizeNWSE = 8, vbSizeWE = 9,
                              vbUpArrow = 10, vbHourglass = 11, vbNoDrop = 12, vbArrowHourglass = 13,
                              vbArrowQuestion = 14, vbSizeAll = 15, vbCustom = 99;

// Screen.MousePointer: while not 0 the pointer shows that shape over every window of the
// program, whatever the control below asks for, from the moment it is set (long work that
// pumps no messages shows it too); back to 0, each control's own pointer returns.
class ScreenPointer {
public:
    ScreenPointer& operator=(std::int16_t value);  // 0 to 15 or 99, else error 380
    operator std::int16_t() const { return value_; }

private:
    std::int16_t value_ = 0;
};

struct ScreenObject {
    // Screen size in twips.
    float Width() const;
    float Height() const;
    float TwipsPerPixelX() const { return 15.0f; }
    float TwipsPerPixelY() const { return 15.0f; }
    Form* ActiveForm() const;
    Control* ActiveControl() const;
    ScreenPointer MousePointer;
};
ScreenObject& Screen();

struct AppObject {
    // The program folder: $FINTARO_HOME when set, else the executable's folder.
    std::string Path() const;
    std::string EXEName() const;
    std::string Title;
    std::int16_t Major = 1, Minor = 0, Revision = 0;
    // True when another process of this program (same executable name, same program folder)
    // was running when `start_program` ran: every instance holds a shared lock on one file in
    // the program folder for its life, and an exclusive try tells whether any other does.
    bool PrevInstance = false;
    // Our own: whether `start_program` holds that lock, or why it could not take it (then no
    // other instance can be seen, and a program that must run alone on its folder refuses
    // to start).
    enum class InstanceLockState {
        NotTried,            // start_program did not run (tests of the forms)
        Held,
        FolderNotOurs,       // the program folder belongs to another user
        FolderOpenToOthers,  // others may make and remove files in it (and so the lock)
        NoLockFile,          // the lock file cannot be made or is not a plain file of ours
    };
    InstanceLockState InstanceLock = InstanceLockState::NotTried;
    // With NoLockFile: the system's error number when it refused to make or write the folder
    // or the file (EROFS, EACCES, ENOSPC ...); 0 when the file is no plain file of ours.
    int InstanceLockError = 0;
    // The lock file (also when it could not be taken).
    std::string InstanceLockFile;
    bool TaskVisible = true;
};
AppObject& App();

// Command$: the argument text after the executable's name, as the program received it;
// arguments are joined by one blank, one that holds a blank in double quotes (as a file
// manager passes a path).
std::string Command();
// Called once by main(): keeps the arguments for Command$ and sets App.PrevInstance from a
// lock on a file that this process then holds until it ends.
void start_program(int argc, const char* const* argv);
// Our own: tests start from an argument text.
void set_command_line(std::string text);
// Asks the instance of this program that App.PrevInstance saw (same program, same program
// folder) to bring its window to the front: the user started the program again to get back to
// it, minimised, behind other windows, or off the screen where no window manager runs. Two
// starts at once find the first one still without a window: it is looked for again until
// `wait` has passed, while that instance runs. False when no window of it was found on the
// desktop.
bool bring_previous_instance_forward(std::chrono::milliseconds wait = std::chrono::milliseconds(0));

// Handles every pending message; returns the number of loaded forms.
int DoEvents();

// Queues keystrokes as if typed: "{TAB}" and "+{TAB}" (Shift+Tab), also "{ENTER}",
// "{ESC}" and plain characters. They are handled at the next pump. Error 5 for a text it
// cannot read.
void SendKeys(const std::string& keys, bool wait = false);

}  // namespace vb
