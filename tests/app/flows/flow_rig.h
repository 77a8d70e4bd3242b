// FlowRig: the stage of a flow test, which drives the real program pemu as
// a user does and judges it by what others saw.
//
// The test process moves into a network namespace of its own (loopback up,
// and a veth pair whose end carries this PC's own address kOwnAddress, so
// that the program lists it among its adapters); everything it starts
// inherits it, so the receiver's fixed ports and the program's are this
// test's alone and nothing leaves the machine. On that stage it runs:
// - a private Xvfb, with a window manager (openbox) and, when asked, a
//   system tray (trayer) on it;
// - private XDG folders with the settings file the test gives;
// - when the test gives them, programs of its own in /usr/bin (a fake
//   nmcli), seen there by this process and its children alone;
// - the receiver simulator in this process (command side, discovery, image
//   side) on kReceiverAddress, answering the conference question with the
//   senders the test gives;
// - when asked, a private sound server (PulseAudio, one null sink as the
//   PC's output) that the program plays to (PULSE_SERVER);
// - pemu itself, started by path as a child.
// The test presses keys and clicks through XTest and judges by the frames
// the simulator received, the settings file, the X server's windows and
// screenshots, which are kept as artefacts (flow_<name>.png).
//
// Every wait is bounded (WaitFor); none is a judge by its length.
//
// A flow does what a user does, and nothing more:
// - one rig action per user action: keys are typed as soon as the window
//   they are meant for shows, and nothing is clicked that should have the
//   keyboard already;
// - after a window appears the flow may wait until the window manager has
//   mapped it and given it the focus (WaitForFocus), as a user waits to see
//   it; never longer;
// - no retry around a user action, and no sleep between actions: a wait is
//   for a state the program shows (WaitFor on what the receiver got, the
//   settings file, a window, the log; WaitForStill before a picture);
// - a flow that checks Cancel first changes something.
// A workaround in a flow would hide a fault of the program: fix the program.
// One rig per test; not thread-safe.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/child_process.h"
#include "tests/receiver/audio/AudioReceiver.h"
#include "tests/receiver/command/CommandReceiver.h"
#include "tests/receiver/conference/ConferenceReply.h"
#include "tests/receiver/discovery/UdpAnnouncer.h"
#include "tests/receiver/image/ImageReceiver.h"
#include "tests/receiver/sender/SenderServerPeer.h"
#include "tests/support/TempDir.h"
#include "tests/support/XvfbServer.h"
#include "tests/support/private_pulse_server.h"

namespace flows {

inline constexpr const char* kReceiverAddress = "127.0.0.2";
inline constexpr const char* kOwnAddress = "127.0.0.3";
inline constexpr uint32_t kOwnAddressHost = 0x7F000003;
// A bound on one wait, never waited out when all is well.
inline constexpr int kWaitMs = 20000;

// A stage that cannot stand (no root, no Xvfb, a tool missing): the test is
// skipped, except under CI (the CI environment variable set), where the
// flows must run and a skip fails the test instead of passing unseen.
void CannotStage(const std::string& why);

template <typename Pred>
bool WaitFor(Pred pred, int limitMs = kWaitMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return true;
}

// How often `part` occurs in `text` (lines of a log, say).
inline size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

// Settings of a start past the first one, with the program's log on.
inline constexpr const char* kQuietSettings =
    "[Quorvane_Sender]\nFirstTimeStartApplication=false\nLogFile=flow_sdk.log\n"
    "ShowResolutionConfirm=false\nEnableZAMP=false\nLoginCode=6049\n";

struct FlowOptions {
    // The program started as pemu: empty for the build's, or the path of
    // another (one that an install put down).
    std::string program;
    bool windowManager = true;
    bool tray = true;
    // A compositing manager (xcompmgr) runs, so windows may be translucent.
    bool compositor = false;
    // The settings file's text; the rig puts it in the user's settings
    // folder before pemu starts (empty: no file). Its update check asks a
    // closed port of the namespace (no name is looked up).
    std::string settings = kQuietSettings;
    // The receiver.
    std::string receiverName = "Flow receiver";
    std::string loginCode = "6049";
    // Ask for a code at login (the record's code-mode byte 0) or not.
    bool asksForCode = false;
    // The text of the receiver's record at byte 56 (up to 22 bytes; its
    // eighth byte is the record's byte 63).
    std::string receiverOptionText;
    // The senders of the conference answer; empty: the receiver answers
    // no conference.
    std::vector<receiver_sim::ConferenceSender> conference;
    // The simulator starts with pemu (false: the test starts it).
    bool receiverUp = true;
    // The receiver answers discovery (false: it is reached by its address
    // alone, as a receiver in another network is).
    bool discoverable = true;
    // Names of further receivers of the same network: they answer
    // discovery beside the receiver, each from an address of its own
    // (OtherReceiverAddress), and serve nothing else.
    std::vector<std::string> otherReceivers;
    // The receiver plays sound: it announces the audio capability and
    // takes the sender's sound on TCP 1688.
    bool audio = false;
    // The PC has a sound server: a private one runs (its one output a null
    // sink), and the program finds it (PULSE_SERVER). Without, the program
    // finds none.
    bool soundServer = false;
    // The X screen as the server starts: its one output shows all of it,
    // and the screen never grows past it.
    int screenWidth = 1024;
    int screenHeight = 720;
    // Above 0: before anything runs, the output is switched off and the
    // screen made this wide, so that it may grow again up to screenWidth
    // (a PC whose screen has room for a monitor beside its own).
    int shownWidth = 0;
    // Programs of the PC for this test alone, by name: shell scripts that
    // stand in /usr/bin beside (or over) the PC's own, where the program
    // runs them by absolute path. The rig shows them there through a mount
    // namespace of the test's own (an overlay over /usr/bin); nothing
    // outside the test sees them. They may keep notes for the test in
    // $XDG_RUNTIME_DIR (the rig's private runtime folder).
    std::vector<std::pair<std::string, std::string>> programs;
};

// A monitor of the X screen.
struct ScreenMonitor {
    std::string name;
    int x = 0, y = 0, width = 0, height = 0;
};

// A window of the X server as a user sees it.
struct ScreenPoint {
    int x = 0;
    int y = 0;

    bool operator==(const ScreenPoint&) const = default;
};

struct XWindow {
    unsigned long id = 0;
    std::string className;
    std::string title;
    int x = 0, y = 0, width = 0, height = 0;  // on the screen
    bool viewable = false;
};

class FlowRig {
public:
    explicit FlowRig(FlowOptions options = {});
    ~FlowRig();
    FlowRig(const FlowRig&) = delete;
    FlowRig& operator=(const FlowRig&) = delete;

    // Empty when the stage stands; otherwise why not (the test skips).
    const std::string& SkipReason() const { return m_skip; }

    // --- the receiver ----------------------------------------------------------------
    // Starts (again) the simulated receiver; false when a side cannot.
    bool StartReceiver();
    // The receiver dies: every side stops and its connections close.
    void StopReceiver();
    receiver_sim::CommandReceiver* Command() { return m_command.get(); }
    receiver::ImageReceiver* Image() { return m_image.get(); }
    // The receiver's audio side (FlowOptions::audio); null without.
    receiver_sim::AudioReceiver* Audio() { return m_audio.get(); }
    // Requests with `code` so far (all connections).
    size_t Requests(uint8_t code);
    // The discovery queries the receiver answered so far, in order.
    std::vector<receiver_sim::AnnounceQuery> DiscoveryQueries();
    // The payloads of the forwarded messages the sender wrote, as text.
    std::vector<std::string> ForwardedTexts();
    // The first forwarded text that holds `part`; nullopt when none.
    std::optional<std::string> ForwardedWith(const std::string& part);
    size_t ForwardedCount(const std::string& part);
    // The receiver plays the file of the last play request, as a player
    // does: it says it has pre-buffered and fetches the file whole from the
    // URL the request named. What it got; nullopt when no play request came
    // or the fetch failed.
    std::optional<std::string> PlayedFile();
    // The conference the receiver answers from now on.
    void SetConference(const std::vector<receiver_sim::ConferenceSender>& senders);
    // A login as the receiver got it: the user's name and the code.
    struct SentLogin {
        std::string user;
        std::string code;
    };
    std::vector<SentLogin> Logins();
    // A host at `address` that takes command connections and never says a
    // word (the connect handshake waits in vain); false when it cannot bind.
    bool StartSilentHost(const std::string& address);
    // A receiver at `address` (another address of the namespace) that
    // connects to the running program, as receivers do to a sender that
    // listens: its command connection (served by the simulator's command
    // side, not logged in yet) and its image connection (decoded by an
    // image side of its own); with `audio` it announces the audio
    // capability and opens the third connection too, on which it takes the
    // program's sound. It connects to the program's own address; null when
    // a connection cannot be made. It leaves when it goes.
    std::unique_ptr<receiver_sim::SenderServerPeer> ReceiverToPemu(const std::string& address,
                                                                   bool audio = false);

    // --- the program --------------------------------------------------------------------
    // Starts the first copy (with --discovery-to the receiver); false when it
    // cannot start.
    bool StartPemu(std::vector<std::string> extra = {});
    platform::ChildProcess* Pemu() { return m_pemu.get(); }
    // Another start with `args` (a hand-off or -K); its exit status, -1 when
    // it did not end within the bound (it is then stopped). What it printed
    // (standard output and error) is RunOutput().
    int RunPemu(const std::vector<std::string>& args, int limitMs = kWaitMs);
    std::string RunOutput() const;
    // What the first copy printed so far (standard output and error).
    std::string PemuOutput() const;
    // The first copy's exit status once it ended within `limitMs`; -1 while
    // it runs.
    int PemuExitStatus(int limitMs = kWaitMs);
    // The program's own log.
    std::string AppLog() const;
    // The client library's log (the settings' LogFile, flow_sdk.log).
    std::string LibraryLog() const;

    // --- the PC's sound (FlowOptions::soundServer) ---------------------------------------
    // The private sound server; null without.
    testsupport::PrivatePulseServer* SoundServer() { return m_sound.get(); }
    // What the PC's output plays, as its speakers would: `ms` of its sound
    // (44100 Hz, 2 channels interleaved); empty when it cannot be recorded.
    std::vector<int16_t> OutputSound(int ms);
    // The output's mute switch as the PC's sound settings show it (pactl);
    // nullopt when they cannot say.
    std::optional<bool> OutputMuted();
    // The user switches the output's mute in the PC's sound settings
    // (pactl); false when they cannot.
    bool MuteOutput(bool muted);

    // --- files ----------------------------------------------------------------------------
    std::string SettingsPath() const;
    std::string SettingsText() const;
    // The value of `key` in the settings file; nullopt when it is missing.
    std::optional<std::string> Setting(const std::string& key) const;
    const testsupport::TempDir& Folder() const { return m_dir; }
    std::string DataFolder() const;

    // --- the X server ------------------------------------------------------------------
    const std::string& Display() const { return m_xvfb->Display(); }
    // Every window that has a class, viewable or not, with its place on the
    // screen.
    std::vector<XWindow> Windows();
    std::vector<XWindow> Viewable(const std::string& className, const std::string& title = {});
    // The main window (class "Pemu Quorvane Sender"), viewable or not.
    std::optional<XWindow> MainWindow();
    // The program's (or another client's) top-level window that is on top at
    // the screen point, 0 when none is.
    unsigned long TopWindowAt(int x, int y);
    // Waits for one viewable window of the class (and title, when given).
    std::optional<XWindow> WaitForWindow(const std::string& className,
                                         const std::string& title = {}, int limitMs = kWaitMs);
    // Waits for one viewable dialog (class "PEMU_COMMON") of that size.
    std::optional<XWindow> WaitForDialog(int width, int height, int limitMs = kWaitMs);
    // The main window viewable and logged in to the receiver: the search
    // page gone.
    std::optional<XWindow> WaitForMainWindow(int limitMs = kWaitMs);

    // The frame the window manager put around a top-level (its title bar
    // above, _NET_FRAME_EXTENTS); nullopt when it says of none.
    struct Frame {
        int left = 0, right = 0, top = 0, bottom = 0;
    };
    std::optional<Frame> FrameOf(const XWindow& window);
    // The window manager's state of a top-level (WM_STATE: 1 normal, 3
    // iconic); nullopt when it has none (withdrawn, or not managed).
    std::optional<long> WmState(const XWindow& window);
    // Asks the window manager, as a task bar or a title-bar button does, to
    // minimise `window` (WM_CHANGE_STATE) or to bring it back and activate
    // it (_NET_ACTIVE_WINDOW).
    void MinimizeByWindowManager(const XWindow& window);
    void ActivateByWindowManager(const XWindow& window);

    // The monitors of the X screen and its size, as the server has them now.
    std::vector<ScreenMonitor> Monitors();
    int ScreenWidth();
    // Shows a window of one colour (0xRRGGBB) at the screen's rectangle, as
    // another program's window placed there; it stays until the rig ends.
    void ShowColourWindow(int x, int y, int width, int height, uint32_t rgb);
    // Puts the colour windows below every other window, so that windows
    // moved over them are seen and reached.
    void LowerColourWindows();
    // Where on the screen the button presses that reached a colour window
    // since the last call were.
    std::vector<ScreenPoint> PressesOnColourWindows();
    // Where the pointer is on the screen.
    ScreenPoint Pointer();
    // Whether a pointer button is held down (by this rig, the program or anyone).
    bool PointerButtonHeld();

    // The X screen saver comes on after `seconds` without input (0: never).
    void SetScreenSaverTimeout(int seconds);
    // The screen saver is on; nullopt when the server cannot say.
    std::optional<bool> SaverActive();

    // Starts collecting the sizes `window` takes (its ConfigureNotify
    // events, as a tool watching the X server sees them).
    void WatchSizes(const XWindow& window);
    // The heights the watched window took since the last call.
    std::vector<int> HeightsSeen();

    // --- the user ------------------------------------------------------------------------
    // The clicks and the drag return once their buttons are up again, that
    // is once the window manager has let them through to the window.
    // Waits until the keyboard focus lies in `window` (or a child of it).
    bool WaitForFocus(const XWindow& window, int limitMs = kWaitMs);
    void MovePointer(int x, int y);
    void Click(int x, int y);
    // Presses the left button at (fromX, fromY), moves the pointer to
    // (toX, toY) in steps and lets go there, as a user drags.
    void Drag(int fromX, int fromY, int toX, int toY);
    void DoubleClick(int x, int y);
    // Turns the mouse wheel with the pointer at (x, y) by `notches`:
    // positive away from the user (a list moves up), negative towards.
    void Wheel(int x, int y, int notches);
    // A right click at (x, y) of `window`'s client area.
    void RightClickIn(const XWindow& window, int x, int y);
    // A click at (x, y) of `window`'s client area.
    void ClickIn(const XWindow& window, int x, int y);
    // One key by its X name ("Return", "Escape", "a").
    void Key(const std::string& name);
    // Types plain text (letters, digits, space, a few signs).
    void Type(const std::string& text);
    // One key by its X name with Ctrl held ("a" for Ctrl+A).
    void KeyWithControl(const std::string& name);
    // The pixel at (x, y) of the screen (0xRRGGBB); -1 when unreadable.
    long Pixel(int x, int y);
    // The pixels (0xRRGGBB) of the screen's rectangle, row by row; empty
    // when unreadable.
    std::vector<uint32_t> Area(int x, int y, int width, int height);
    // How many pixels of the screen's rectangle are dark (each channel
    // below 160): how much ink a text field shows.
    int DarkPixels(int x, int y, int width, int height);
    // How many pixels of the screen's rectangle are black (0x000000): a
    // window that was never drawn.
    int BlackPixels(int x, int y, int width, int height);

    // The width of the columns of the screen's rectangle that hold a pixel
    // clearly unlike the left end of its row: how wide the text on a plain
    // or shaded ground is; -1 when unreadable.
    int InkWidth(int x, int y, int width, int height);

    // Waits until the window's picture stays the same for a moment: it is
    // drawn (a window that animates never is).
    bool WaitForStill(const XWindow& window, int limitMs = kWaitMs);

    // Keeps the whole screen as the artefact flow_<name>.png.
    void Shot(const std::string& name);
    // What the test prints when it fails: the app log, the windows.
    std::string Report();

private:
    void WaitForButtonsUp();
    std::vector<unsigned long> m_colourWindows;
    bool SetUpNamespace();
    bool InstallPrograms();
    bool StartWindowManager();
    bool StartTray();
    bool StartCompositor();
    bool WriteFolders();
    bool StartSoundServer();
    // Sets an environment variable of this process (and so of all it
    // starts) until the rig goes.
    void SetEnv(const char* name, const std::string& value);
    // Starts pemu with `args`, its standard output and error appended to
    // the file `output`.
    std::unique_ptr<platform::ChildProcess> StartPemuProcess(const std::vector<std::string>& args,
                                                             const std::string& output);
    int CountPixels(int x, int y, int width, int height,
                    const std::function<bool(unsigned long)>& pred);

    FlowOptions m_options;
    std::string m_skip;
    testsupport::TempDir m_dir;
    std::unique_ptr<testsupport::XvfbServer> m_xvfb;
    std::unique_ptr<platform::ChildProcess> m_wm;
    std::unique_ptr<platform::ChildProcess> m_tray;
    std::unique_ptr<receiver::ImageReceiver> m_image;
    std::unique_ptr<receiver_sim::CommandReceiver> m_command;
    std::unique_ptr<receiver_sim::UdpAnnouncer> m_announcer;
    std::unique_ptr<receiver_sim::AudioReceiver> m_audio;
    std::unique_ptr<testsupport::PrivatePulseServer> m_sound;
    std::unique_ptr<receiver_sim::CommandReceiver> m_silent;
    std::unique_ptr<platform::ChildProcess> m_pemu;
    std::vector<receiver_sim::ConferenceSender> m_conference;
    std::vector<std::pair<std::string, std::string>> m_savedEnv;
    void* m_x = nullptr;  // the rig's own Display connection
    bool m_programsMounted = false;
    unsigned long m_watched = 0;
};

// The address of the further receiver `index` (0 on) of
// FlowOptions::otherReceivers.
std::string OtherReceiverAddress(size_t index);

// The conference of `others` senders (1 to 3) with this PC listed last,
// idle; the first other one projects.
std::vector<receiver_sim::ConferenceSender> ConferenceWithThisPc(int others);

}  // namespace flows
