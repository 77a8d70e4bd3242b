/*
 * Builds and runs the stage of one GUI flow test: a network namespace of its own with this PC's
 * address on a veth end, test programs optionally overlaid on /usr/bin, a private Xvfb server,
 * private XDG folders and HOME, and, if the options ask, a sound server, window manager, tray,
 * compositor and receiver simulator. The constructor takes these steps in order and stops at the
 * first one that cannot stand, leaving its reason in m_skip. Once the stage stands, the rig starts
 * the program under test through a shell that appends its output to a file. It drives the program
 * with XTest pointer and key events, finds windows by walking the X tree, and reads back what the
 * simulated receiver recorded. The destructor undoes the stage: program, sound, receiver, X
 * connection, server and mount, then every environment variable it changed, newest first.
 */
#include "tests/app/flows/flow_rig.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/platform/window/test_artifacts.h"
#include "tests/receiver/command/CommandWire.h"
#include "tests/receiver/media/MediaFetcher.h"
#include "tests/support/ProgramOutput.h"
#include "tests/support/XScreenGrab.h"
#include "tests/support/XScreenMonitors.h"
#include "tests/support/pulse_tone.h"

// Xlib last: its macros clash with the names above.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/scrnsaver.h>

namespace flows {
namespace {

namespace fs = std::filesystem;

// Up to `count` values of a window's property of 32-bit items, of any type;
// empty when it has none.
std::vector<long> LongsProperty(::Display* d, unsigned long window, Atom property, long count) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<long> values;
    // The length counts 32-bit units. For format 32, Xlib returns the items as C longs, which is
    // why the data is read as long and not as 32-bit integers.
    if (XGetWindowProperty(d, window, property, 0, count, False, AnyPropertyType, &type, &format,
                           &items, &after, &data) == Success &&
        data && format == 32) {
        const long* v = reinterpret_cast<const long*>(data);
        values.assign(v, v + items);
    }
    // Data of another format is freed as well, so no path leaks what Xlib allocated.
    if (data) {
        XFree(data);
    }
    return values;
}

// Folder under XDG_CONFIG_HOME and XDG_DATA_HOME that holds the program's settings and logs;
// SettingsPath and DataFolder build their paths from it.
constexpr const char* kSettingsFolder = "Pemu Quorvane Sender";
constexpr const char* kSettingsName = "Quorvane_Sender.ini";
constexpr const char* kAppLogName = "Quorvane Sender_App.log";

::Display* X(void* x) {
    // m_x is kept untyped; each Xlib call turns it back into the display this way.
    return static_cast<::Display*>(x);
}

// Windows come and go while the rig walks them: an error about one that
// has gone is no reason to end the test.
int IgnoreXError(::Display*, XErrorEvent*) {
    // Returning 0 makes Xlib go on. The default handler would print the error and end the whole
    // test process.
    return 0;
}

// Returns the first candidate this process may execute, or empty when none can be run; callers
// take empty to mean "not installed" and skip.
std::string FindProgram(const std::vector<std::string>& candidates) {
    for (const std::string& c : candidates) {
        if (::access(c.c_str(), X_OK) == 0) {
            return c;
        }
    }
    return {};
}

// Runs `program` with `args` and waits; true when it ended with status 0.
bool RunTool(const std::string& program, const std::vector<std::string>& args) {
    auto child = platform::ChildProcess::Start(program, args);
    // A program that cannot be started counts as a failed run.
    if (!child) {
        return false;
    }
    const int status = child->Wait();
    // A child ended by a signal is a failure, whatever its status bits hold.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Reads the whole file as bytes. A file that does not exist yet (a log before the program writes
// it) reads as an empty string.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

// Under a non-empty CI variable a stage that cannot stand is a failure, so a missing tool cannot
// pass unnoticed; elsewhere the test is skipped. GTEST_SKIP only returns from this helper, so its
// caller must return as well (Stage does, by giving false).
void CannotStage(const std::string& why) {
    const char* ci = std::getenv("CI");
    if (ci && *ci) {
        ADD_FAILURE() << "the flow's stage cannot stand, and CI runs every flow: " << why;
        return;
    }
    GTEST_SKIP() << why;
}

std::string OtherReceiverAddress(size_t index) {
    // The last part of the address is 10 plus the index: index 0 gives 10 and index 2 gives 12.
    // The whole loopback range is local once lo is up in the namespace.
    return "127.0.0." + std::to_string(10 + index);
}

// `others` sample senders come first and this PC last; with others = 1 the list has two entries,
// this PC second.
std::vector<receiver_sim::ConferenceSender> ConferenceWithThisPc(int others) {
    std::vector<receiver_sim::ConferenceSender> senders = receiver_sim::SampleConference(others);
    senders.push_back({"This PC", kOwnAddressHost, 0});
    return senders;
}

FlowRig::FlowRig(FlowOptions options) : m_options(std::move(options)) {
    // Kept apart from the options so that SetConference can replace it and a restarted receiver
    // answers with the latest list.
    m_conference = m_options.conference;
    // The namespace comes first: the server, the receiver's sockets and the program are all made
    // after it, so they share its network.
    if (!SetUpNamespace()) {
        return;
    }
    if (!m_options.programs.empty() && !InstallPrograms()) {
        return;
    }
    // Servers starting at once on a busy machine can race for a display
    // number: a refused start is tried again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Each attempt replaces the previous server object; after three refusals the last one's
        // error names the reason.
        m_xvfb = std::make_unique<testsupport::XvfbServer>(m_options.screenWidth,
                                                           m_options.screenHeight);
        if (m_xvfb->Ok()) {
            break;
        }
    }
    if (!m_xvfb->Ok()) {
        m_skip = "cannot start Xvfb: " + m_xvfb->Error();
        return;
    }
    // With ExtendableScreenOptions the server is made 2048 wide and then shown 1024 wide, which
    // leaves the screen room to grow by a monitor of the same size.
    if (m_options.shownWidth > 0 &&
        !testsupport::ShrinkWithoutOutputs(m_xvfb->Display(), m_options.shownWidth,
                                           m_options.screenHeight)) {
        m_skip = "the X server's screen cannot be made narrower";
        return;
    }
    // The handler serves the whole process and is set before the display opens, so errors from the
    // first calls are ignored too.
    XSetErrorHandler(IgnoreXError);
    m_x = XOpenDisplay(m_xvfb->Display().c_str());
    if (!m_x) {
        m_skip = "cannot open the private display";
        return;
    }
    int event = 0, error = 0, major = 0, minor = 0;
    // Every click, key and pointer move the rig makes goes through XTest.
    if (!XTestQueryExtension(X(m_x), &event, &error, &major, &minor)) {
        m_skip = "the X server has no XTest";
        return;
    }
    // Comes after the server because DISPLAY takes the server's display name.
    if (!WriteFolders()) {
        return;
    }
    // Each optional service starts only when its option asks for it; the first one that fails has
    // set m_skip itself and stops the rest.
    if (m_options.soundServer && !StartSoundServer()) {
        return;
    }
    if (m_options.windowManager && !StartWindowManager()) {
        return;
    }
    if (m_options.tray && !StartTray()) {
        return;
    }
    if (m_options.compositor && !StartCompositor()) {
        return;
    }
    if (m_options.receiverUp && !StartReceiver()) {
        // StartReceiver gives no reason of its own, so the reason is set here.
        m_skip = "the receiver simulator cannot start";
    }
}

FlowRig::~FlowRig() {
    // The program goes first, so it ends before the services it talks to.
    if (m_pemu) {
        m_pemu->Terminate(3000);
        m_pemu.reset();
    }
    m_sound.reset();
    StopReceiver();
    if (m_silent) {
        m_silent->Stop();
        m_silent.reset();
    }
    m_tray.reset();
    m_wm.reset();
    if (m_x) {
        XCloseDisplay(X(m_x));
    }
    m_xvfb.reset();
    // The overlay is detached lazily, so files still open in it do not block the unmount.
    if (m_programsMounted) {
        ::umount2("/usr/bin", MNT_DETACH);
    }
    // Restoring in reverse means a variable saved twice ends at the first saved value, the one
    // from before the rig. An empty saved value is restored as unset, so a variable that was set
    // but empty ends up unset.
    for (auto it = m_savedEnv.rbegin(); it != m_savedEnv.rend(); ++it) {
        if (it->second.empty()) {
            unsetenv(it->first.c_str());
        } else {
            setenv(it->first.c_str(), it->second.c_str(), 1);
        }
    }
}

bool FlowRig::SetUpNamespace() {
    // This process and all it starts from now on: a network of their own.
    if (::unshare(CLONE_NEWNET) != 0) {
        m_skip = "cannot make a network namespace (root needed)";
        return false;
    }
    const std::string ip = FindProgram({"/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip", "/bin/ip"});
    if (ip.empty()) {
        m_skip = "the ip tool (iproute2) is not installed";
        return false;
    }
    // This PC's own address sits on a veth end: the program lists it among
    // its adapters (loopback is no adapter), and it is local all the same.
    const bool ok = RunTool(ip, {"link", "set", "lo", "up"}) &&
                    RunTool(ip, {"link", "add", "own0", "type", "veth", "peer", "name", "own1"}) &&
                    RunTool(ip, {"addr", "add", std::string(kOwnAddress) + "/32", "dev", "own0"}) &&
                    RunTool(ip, {"link", "set", "own0", "up"}) &&
                    RunTool(ip, {"link", "set", "own1", "up"});
    if (!ok) {
        m_skip = "cannot set up the namespace's addresses";
    }
    return ok;
}

bool FlowRig::InstallPrograms() {
    // Each script is written under the rig's folder and made executable by everyone.
    const fs::path folder = m_dir.Path() / "programs";
    fs::create_directories(folder);
    for (const auto& [name, script] : m_options.programs) {
        std::ofstream(folder / name, std::ios::binary) << script;
        fs::permissions(folder / name, fs::perms::owner_all | fs::perms::group_read |
                                           fs::perms::group_exec | fs::perms::others_read |
                                           fs::perms::others_exec);
    }
    // A mount namespace of this process's own, whose mounts reach no other
    // (private from the root down); in it /usr/bin shows the test's programs
    // over the PC's own (a read-only overlay needs no upper folder).
    const std::string lower = "lowerdir=" + folder.string() + ":/usr/bin";
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("overlay", "/usr/bin", "overlay", MS_RDONLY, lower.c_str()) != 0) {
        m_skip = "cannot show the test's programs in /usr/bin (no overlay mount here)";
        return false;
    }
    // Tells the destructor there is an overlay to unmount.
    m_programsMounted = true;
    return true;
}

bool FlowRig::WriteFolders() {
    for (const char* sub : {"runtime", "config", "data", "cache", "home"}) {
        fs::create_directories(m_dir.Path() / sub);
        // Owner-only access, as XDG_RUNTIME_DIR must have; the program's instance socket appears
        // in the runtime folder.
        fs::permissions(m_dir.Path() / sub, fs::perms::owner_all);
    }
    const std::pair<const char*, std::string> vars[] = {
        {"DISPLAY", m_xvfb->Display()},
        {"XDG_RUNTIME_DIR", m_dir.File("runtime")},
        {"XDG_CONFIG_HOME", m_dir.File("config")},
        {"XDG_DATA_HOME", m_dir.File("data")},
        {"XDG_CACHE_HOME", m_dir.File("cache")},
        {"HOME", m_dir.File("home")},
    };
    for (const auto& [name, value] : vars) {
        SetEnv(name, value);
    }
    // The stage is an X11 session, also where the tests run on a Wayland
    // desktop (a flow that wants a Wayland session sets it for its start).
    for (const char* name : {"XDG_SESSION_TYPE", "WAYLAND_DISPLAY"}) {
        const char* old = std::getenv(name);
        m_savedEnv.emplace_back(name, old ? old : "");
        unsetenv(name);
    }
    // Settings are written only when the options give them. An UpdateServer line is appended after
    // the given text, so that text should end with a newline.
    if (!m_options.settings.empty()) {
        fs::create_directories(m_dir.Path() / "config" / kSettingsFolder);
        std::ofstream(SettingsPath(), std::ios::binary)
            << m_options.settings << "UpdateServer=http://127.0.0.1:9\n";
    }
    return true;
}

void FlowRig::SetEnv(const char* name, const std::string& value) {
    // The previous value is recorded before the change, so the destructor can restore it.
    const char* old = std::getenv(name);
    m_savedEnv.emplace_back(name, old ? old : "");
    setenv(name, value.c_str(), 1);
}

bool FlowRig::StartSoundServer() {
    if (!testsupport::PrivatePulseServer::Installed()) {
        m_skip = "no sound server is installed (pulseaudio)";
        return false;
    }
    m_sound = std::make_unique<testsupport::PrivatePulseServer>();
    // A server that is installed but does not run skips the flow, with the server's log as the
    // reason.
    if (!m_sound->Running()) {
        m_skip = "the private sound server did not start:\n" + m_sound->Log();
        return false;
    }
    // PULSE_SERVER sends every process started from now on, the program among them, to the private
    // server.
    SetEnv("PULSE_SERVER", m_sound->Address());
    return true;
}

std::vector<int16_t> FlowRig::OutputSound(int ms) {
    // With no sound server there is nothing to record, and the result is empty. Otherwise `ms`
    // milliseconds are recorded from the monitor of the private sink.
    if (!m_sound) {
        return {};
    }
    return testsupport::RecordPulse(
        m_sound->Address(), std::string(testsupport::PrivatePulseServer::kSinkName) + ".monitor",
        ms);
}

std::optional<bool> FlowRig::OutputMuted() {
    const std::string pactl = FindProgram({"/usr/bin/pactl"});
    if (!m_sound || pactl.empty()) {
        return std::nullopt;
    }
    const std::optional<std::string> said =
        testsupport::RunForOutput(pactl, {"--server=" + m_sound->Address(), "get-sink-mute",
                                          testsupport::PrivatePulseServer::kSinkName});
    if (!said) {
        return std::nullopt;
    }
    // pactl's answer is parsed by its prefix. No server, no pactl, no output or any other text
    // gives nullopt.
    if (said->starts_with("Mute: yes")) {
        return true;
    }
    if (said->starts_with("Mute: no")) {
        return false;
    }
    return std::nullopt;
}

bool FlowRig::MuteOutput(bool muted) {
    const std::string pactl = FindProgram({"/usr/bin/pactl"});
    // False when there is no sound server or no pactl, or when pactl fails.
    return m_sound && !pactl.empty() &&
           RunTool(pactl, {"--server=" + m_sound->Address(), "set-sink-mute",
                           testsupport::PrivatePulseServer::kSinkName, muted ? "1" : "0"});
}

bool FlowRig::StartWindowManager() {
    const std::string program = FindProgram({"/usr/bin/openbox"});
    if (program.empty()) {
        m_skip = "openbox is not installed (scripts/setup installs it)";
        return false;
    }
    // --sm-disable starts openbox without a session manager.
    m_wm = platform::ChildProcess::Start(program, {"--sm-disable"});
    const Atom check = XInternAtom(X(m_x), "_NET_SUPPORTING_WM_CHECK", False);
    // The manager counts as up once the root window carries _NET_SUPPORTING_WM_CHECK with one
    // window. An EWMH manager sets this property after it has taken the screen.
    const bool up =
        m_wm && WaitFor([&] {
            Atom type = 0;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            const bool set =
                XGetWindowProperty(X(m_x), DefaultRootWindow(X(m_x)), check, 0, 1, False, XA_WINDOW,
                                   &type, &format, &items, &after, &data) == Success &&
                items == 1;
            if (data) {
                XFree(data);
            }
            return set;
        });
    if (!up) {
        m_skip = "the window manager did not start";
    }
    return up;
}

bool FlowRig::StartTray() {
    const std::string program = FindProgram({"/usr/bin/trayer"});
    if (program.empty()) {
        m_skip = "trayer is not installed (scripts/setup installs it)";
        return false;
    }
    // The tray sits at the bottom right, 24 pixels high, with a dock window type.
    m_tray = platform::ChildProcess::Start(
        program, {"--edge", "bottom", "--align", "right", "--widthtype", "request", "--height",
                  "24", "--SetDockType", "true", "--expand", "true"});
    // The selection that the system tray of screen 0 owns.
    const Atom selection = XInternAtom(X(m_x), "_NET_SYSTEM_TRAY_S0", False);
    // Up once it holds the tray selection (its panel shows with the first
    // icon).
    const bool up = m_tray && WaitFor([&] { return XGetSelectionOwner(X(m_x), selection) != 0; });
    if (!up) {
        m_skip = "the system tray did not start";
    }
    return up;
}

bool FlowRig::StartCompositor() {
    // Only the presence of the tool is checked here; the server object starts it.
    if (FindProgram({"/usr/bin/xcompmgr"}).empty()) {
        m_skip = "xcompmgr is not installed (scripts/setup installs it)";
        return false;
    }
    const Atom selection = XInternAtom(X(m_x), "_NET_WM_CM_S0", False);
    // Up once it holds the compositor selection.
    const bool up = m_xvfb->StartCompositor() &&
                    WaitFor([&] { return XGetSelectionOwner(X(m_x), selection) != 0; });
    if (!up) {
        m_skip = "the compositing manager did not start (no Composite extension?)";
    }
    return up;
}

bool FlowRig::StartReceiver() {
    // Any earlier simulator is stopped first, so calling this again restarts the receiver with the
    // current options.
    StopReceiver();
    receiver::ImageReceiver::Options io;
    io.width = 1024;
    io.height = 720;
    io.bindAddress = kReceiverAddress;
    io.expectSenderId = true;
    io.continuedSerials = true;
    // The image receiver starts first because its port goes into the announcement record.
    m_image = std::make_unique<receiver::ImageReceiver>(io);
    if (!m_image->Start()) {
        return false;
    }
    receiver_sim::ReceiverAnnouncement record;
    record.ipv4 = kReceiverAddress;
    record.name = m_options.receiverName;
    record.imagePort = m_image->Port();
    // asksForCode gives code mode 0, and anything else gives 1.
    record.codeMode = m_options.asksForCode ? 0 : 1;
    record.text = m_options.receiverOptionText;
    receiver_sim::CommandConfig cc;
    cc.bindAddress = kReceiverAddress;
    cc.port = 3268;
    cc.protocolVersion = 0x0130;
    cc.capabilities.width = cc.capabilities.imageWidth = 1024;
    cc.capabilities.height = cc.capabilities.imageHeight = 720;
    cc.capabilities.codings = {2, 4};
    // With audio on, the command channel advertises the audio capability bit, and an audio
    // receiver listens on the same address.
    if (m_options.audio) {
        cc.capabilities.fbf |= receiver_sim::audio_wire::kCapabilityBit;
        receiver_sim::AudioReceiver::Options ao;
        ao.bindAddress = kReceiverAddress;
        m_audio = std::make_unique<receiver_sim::AudioReceiver>(ao);
        if (m_audio->Start() != 0) {
            return false;
        }
    }
    cc.loginCode = m_options.loginCode;
    cc.record = record;
    m_command = std::make_unique<receiver_sim::CommandReceiver>(cc);
    if (m_command->Start() != 0) {
        return false;
    }
    // Comes after the command receiver exists, because SetConference only installs its reply when
    // m_command is set.
    SetConference(m_conference);
    // A receiver that is not discoverable has no announcer, and DiscoveryQueries then stays empty.
    if (!m_options.discoverable) {
        return true;
    }
    receiver_sim::AnnouncerConfig ac;
    ac.bindAddress = kReceiverAddress;
    ac.record = record.Encode();
    // Each other receiver copies this record under its own address and name: two names give the
    // addresses ending in 10 and 11.
    for (size_t i = 0; i < m_options.otherReceivers.size(); ++i) {
        receiver_sim::ReceiverAnnouncement other = record;
        other.ipv4 = OtherReceiverAddress(i);
        other.name = m_options.otherReceivers[i];
        ac.neighbours.push_back({other.ipv4, other.Encode()});
    }
    m_announcer = std::make_unique<receiver_sim::UdpAnnouncer>(ac);
    return m_announcer->Start() == 0;
}

std::vector<receiver_sim::AnnounceQuery> FlowRig::DiscoveryQueries() {
    // The queries the announcer has seen; empty when no announcer runs.
    return m_announcer ? m_announcer->Queries() : std::vector<receiver_sim::AnnounceQuery>{};
}

void FlowRig::StopReceiver() {
    // The announcer and command receiver are stopped before release; the image and audio receivers
    // are only released.
    if (m_announcer) {
        m_announcer->Stop();
        m_announcer.reset();
    }
    if (m_command) {
        m_command->Stop();
        m_command.reset();
    }
    m_image.reset();
    m_audio.reset();
}

std::vector<FlowRig::SentLogin> FlowRig::Logins() {
    // The login's fields: the user's name (48 bytes), the sender's address
    // (4), the code (8); each zero-padded.
    auto field = [](const std::vector<uint8_t>& p, size_t at, size_t size) {
        std::string text;
        for (size_t i = at; i < at + size && i < p.size() && p[i] != 0; ++i) {
            text += static_cast<char>(p[i]);
        }
        return text;
    };
    std::vector<SentLogin> logins;
    if (m_command) {
        for (const receiver_sim::ReceivedFrame& f : m_command->Frames()) {
            if (f.frame.kind == receiver_sim::SenderFrame::Kind::kRequest &&
                (f.frame.code == receiver_sim::wire::kLogin ||
                 f.frame.code == receiver_sim::wire::kLoginEx)) {
                // Bytes 48 to 51 hold the sender's address, which is skipped: the name comes from
                // 0 to 47 and the code from 52 to 59.
                logins.push_back({field(f.frame.payload, 0, 48), field(f.frame.payload, 52, 8)});
            }
        }
    }
    return logins;
}

bool FlowRig::StartSilentHost(const std::string& address) {
    receiver_sim::CommandConfig cc;
    cc.bindAddress = address;
    cc.port = 3268;
    // A host at `address` that listens on the command port but answers the handshake silently; the
    // destructor stops it.
    cc.handshake = receiver_sim::HandshakeMode::kSilent;
    m_silent = std::make_unique<receiver_sim::CommandReceiver>(cc);
    return m_silent->Start() == 0;
}

// A peer that plays a receiver coming to the program: it connects its command channel, image
// channel and, with `audio`, its audio channel to the program at kOwnAddress. Nullptr when any of
// them fails; the caller owns the peer.
std::unique_ptr<receiver_sim::SenderServerPeer> FlowRig::ReceiverToPemu(const std::string& address,
                                                                        bool audio) {
    receiver_sim::SenderServerPeer::Config config;
    config.localAddress = address;
    config.senderAddress = kOwnAddress;
    config.command.bindAddress = address;
    config.command.protocolVersion = 0x0130;
    config.command.capabilities.width = config.command.capabilities.imageWidth = 1024;
    config.command.capabilities.height = config.command.capabilities.imageHeight = 720;
    config.command.capabilities.codings = {2, 4};
    if (audio) {
        config.command.capabilities.fbf |= receiver_sim::audio_wire::kCapabilityBit;
    }
    config.command.record.ipv4 = address;
    config.command.record.name = "Visiting receiver";
    auto peer = std::make_unique<receiver_sim::SenderServerPeer>(config);
    receiver::ImageReceiver::Options image;
    image.width = 1024;
    image.height = 720;
    image.expectSenderId = true;
    image.continuedSerials = true;
    if (peer->ConnectCommand() != 0 || peer->ConnectImage(image) != 0 ||
        (audio && peer->ConnectAudio({}) != 0)) {
        return nullptr;
    }
    return peer;
}

void FlowRig::SetConference(const std::vector<receiver_sim::ConferenceSender>& senders) {
    // The list is stored even with no receiver running, for StartReceiver to install later. An
    // empty list leaves any earlier reply in place.
    m_conference = senders;
    if (m_command && !senders.empty()) {
        m_command->SetReply(receiver_sim::wire::kForwardMessage,
                            receiver_sim::Reply::Answer(receiver_sim::ConferenceAnswer(senders)));
    }
}

// Counts the request frames with `code` among those the command receiver has recorded; zero when
// no receiver runs.
size_t FlowRig::Requests(uint8_t code) {
    size_t n = 0;
    if (m_command) {
        for (const receiver_sim::ReceivedFrame& f : m_command->Frames()) {
            if (f.frame.kind == receiver_sim::SenderFrame::Kind::kRequest && f.frame.code == code) {
                ++n;
            }
        }
    }
    return n;
}

std::vector<std::string> FlowRig::ForwardedTexts() {
    std::vector<std::string> texts;
    if (m_command) {
        for (const receiver_sim::SenderFrame& f :
             m_command->FramesWithCode(receiver_sim::wire::kForwardMessage)) {
            // Each forwarded message's payload, taken as text byte for byte.
            texts.emplace_back(f.payload.begin(), f.payload.end());
        }
    }
    return texts;
}

// The first forwarded text that contains `part`.
std::optional<std::string> FlowRig::ForwardedWith(const std::string& part) {
    for (const std::string& t : ForwardedTexts()) {
        if (t.find(part) != std::string::npos) {
            return t;
        }
    }
    return std::nullopt;
}

size_t FlowRig::ForwardedCount(const std::string& part) {
    size_t n = 0;
    for (const std::string& t : ForwardedTexts()) {
        // Each text counts once however often `part` appears in it: two conference questions give
        // 2, which is what InConference waits for.
        n += t.find(part) != std::string::npos ? 1 : 0;
    }
    return n;
}

std::optional<std::string> FlowRig::PlayedFile() {
    std::string url;
    // When several play requests were sent, the last one's URL is taken.
    for (const receiver_sim::ReceivedFrame& f : m_command->Frames()) {
        if (const std::string u = receiver_sim::PlayRequestUrl(f.frame); !u.empty()) {
            url = u;
        }
    }
    if (url.empty()) {
        return std::nullopt;
    }
    // The event goes to the program before the fetch; without a URL, or when the fetch fails, the
    // result is nullopt.
    m_command->SendEvent(0x9a, {0xb6});  // pre-buffered
    std::string played;
    if (!receiver_sim::PlayMedia(url, 65536, &played)) {
        return std::nullopt;
    }
    return played;
}

// The shell's arguments are $0 "sh", $1 the output file, then the program and its arguments.
// "out=$1; shift" leaves only the command in "$@" for exec.
std::unique_ptr<platform::ChildProcess> FlowRig::StartPemuProcess(
    const std::vector<std::string>& args, const std::string& output) {
    // The shell only puts the output aside and becomes pemu (exec): the
    // child is pemu itself, stopped and reaped as such.
    const std::string program = m_options.program.empty() ? PEMU_PROGRAM : m_options.program;
    // The output is appended (>>), so each start adds to the same file instead of replacing it.
    std::vector<std::string> shell = {"-c", "out=$1; shift; exec \"$@\" >>\"$out\" 2>&1", "sh",
                                      output, program};
    shell.insert(shell.end(), args.begin(), args.end());
    return platform::ChildProcess::Start("/bin/sh", shell);
}

bool FlowRig::StartPemu(std::vector<std::string> extra) {
    // The receiver's address always goes first; flows add their own arguments after it.
    std::vector<std::string> args = {"--discovery-to", kReceiverAddress};
    args.insert(args.end(), extra.begin(), extra.end());
    m_pemu = StartPemuProcess(args, m_dir.File("pemu.out"));
    if (!m_pemu) {
        return false;
    }
    // Up once its instance socket is there.
    const std::string socket = m_dir.File("runtime") + "/Pemu.sock";
    // Waits until the socket appears or the process ends. The result is true only when the socket
    // is there and the program still runs.
    return WaitFor([&] { return fs::exists(socket) || m_pemu->HasExited(); }) &&
           !m_pemu->HasExited();
}

int FlowRig::RunPemu(const std::vector<std::string>& args, int limitMs) {
    // The shell appends, so the old file is removed first, which leaves RunOutput holding this run
    // alone.
    fs::remove(m_dir.File("run.out"));
    auto child = StartPemuProcess(args, m_dir.File("run.out"));
    if (!child) {
        // -2 means it could not start, and -1 means it was still running at `limitMs` and was
        // stopped.
        return -2;
    }
    int status = 0;
    if (!WaitFor([&] { return child->HasExited(&status); }, limitMs)) {
        child->Terminate(1000);
        return -1;
    }
    // A signal is reported as 128 plus its number, the way shells do: SIGTERM gives 143.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int FlowRig::PemuExitStatus(int limitMs) {
    int status = 0;
    // -1 when no program was started or when it still runs at `limitMs`.
    if (!m_pemu || !WaitFor([&] { return m_pemu->HasExited(&status); }, limitMs)) {
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string FlowRig::RunOutput() const {
    return ReadText(m_dir.File("run.out"));
}

std::string FlowRig::PemuOutput() const {
    return ReadText(m_dir.File("pemu.out"));
}

std::string FlowRig::DataFolder() const {
    // Lies under XDG_DATA_HOME; both logs are read from its log subfolder.
    return m_dir.File("data") + "/" + kSettingsFolder;
}

std::string FlowRig::AppLog() const {
    return ReadText(DataFolder() + "/log/" + kAppLogName);
}

std::string FlowRig::LibraryLog() const {
    return ReadText(DataFolder() + "/log/flow_sdk.log");
}

std::string FlowRig::SettingsPath() const {
    return m_dir.File("config") + "/" + kSettingsFolder + "/" + kSettingsName;
}

std::string FlowRig::SettingsText() const {
    return ReadText(SettingsPath());
}

std::optional<std::string> FlowRig::Setting(const std::string& key) const {
    // The file is read fresh on each call, so a flow can poll for a value the program writes
    // later.
    std::istringstream in(SettingsText());
    std::string line;
    while (std::getline(in, line)) {
        // A line ending in CR, as Windows writes it, is read like one ending in LF.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const size_t eq = line.find('=');
        // The key must be everything before the first '='. "LoginCode" matches "LoginCode=6049"
        // and gives "6049", but it does not match "LoginCodeX=1". "LoginCode=" gives an empty
        // string, not nullopt. Sections are ignored, so the first matching line in any section
        // wins.
        if (eq != std::string::npos && line.compare(0, eq, key) == 0 && eq == key.size()) {
            return line.substr(eq + 1);
        }
    }
    return std::nullopt;
}

std::optional<FlowRig::Frame> FlowRig::FrameOf(const XWindow& window) {
    ::Display* d = X(m_x);
    // The sync lets the server process earlier requests first, so the property is read as of now.
    XSync(d, False);
    // EWMH orders the extents left, right, top, bottom; a window with no frame from the manager
    // gives nullopt.
    const std::vector<long> v =
        LongsProperty(d, window.id, XInternAtom(d, "_NET_FRAME_EXTENTS", False), 4);
    if (v.size() != 4) {
        return std::nullopt;
    }
    return Frame{static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]),
                 static_cast<int>(v[3])};
}

// Walks the tree depth first from the root. A window with WM_CLASS is reported and not entered, so
// the subwindows of a client are never listed; a window without it is entered.
std::vector<XWindow> FlowRig::Windows() {
    std::vector<XWindow> found;
    ::Display* d = X(m_x);
    XSync(d, False);
    std::vector<Window> pending = {DefaultRootWindow(d)};
    while (!pending.empty()) {
        const Window w = pending.back();
        pending.pop_back();
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(d, w, &root, &parent, &children, &count)) {
            continue;
        }
        for (unsigned i = 0; i < count; ++i) {
            const Window c = children[i];
            XClassHint hint{};
            XWindowAttributes a{};
            // A window that vanished during the walk fails here and is left out; the error handler
            // keeps such errors quiet.
            if (!XGetWindowAttributes(d, c, &a)) {
                continue;
            }
            if (XGetClassHint(d, c, &hint)) {
                XWindow win;
                win.id = c;
                win.className = hint.res_class ? hint.res_class : "";
                char* name = nullptr;
                if (XFetchName(d, c, &name) && name) {
                    win.title = name;
                    XFree(name);
                }
                Window child = 0;
                // The position is in root coordinates, which is what ClickIn and the pixel readers
                // add their offsets to.
                XTranslateCoordinates(d, c, DefaultRootWindow(d), 0, 0, &win.x, &win.y, &child);
                win.width = a.width;
                win.height = a.height;
                win.viewable = a.map_state == IsViewable;
                found.push_back(win);
                XFree(hint.res_name);
                XFree(hint.res_class);
            } else {
                pending.push_back(c);  // a frame of the window manager
            }
        }
        if (children) {
            XFree(children);
        }
    }
    return found;
}

std::vector<XWindow> FlowRig::Viewable(const std::string& className, const std::string& title) {
    std::vector<XWindow> out;
    for (const XWindow& w : Windows()) {
        // An empty title matches any title.
        if (w.viewable && w.className == className && (title.empty() || w.title == title)) {
            out.push_back(w);
        }
    }
    return out;
}

std::optional<XWindow> FlowRig::MainWindow() {
    for (const XWindow& w : Windows()) {
        // The first window of this class in walk order, viewable or not.
        if (w.className == "Pemu Quorvane Sender") {
            return w;
        }
    }
    return std::nullopt;
}

// Descends from the root through the topmost child under the point and returns the first window
// with WM_CLASS. The result is 0 when only the root is there.
unsigned long FlowRig::TopWindowAt(int x, int y) {
    ::Display* d = X(m_x);
    XSync(d, False);
    const Window root = DefaultRootWindow(d);
    Window w = root;
    for (;;) {
        Window child = 0;
        int inX = 0, inY = 0;
        if (!XTranslateCoordinates(d, root, w, x, y, &inX, &inY, &child) || child == 0) {
            return 0;
        }
        XClassHint hint{};
        if (XGetClassHint(d, child, &hint)) {  // else a frame of the window manager
            XFree(hint.res_name);
            XFree(hint.res_class);
            return child;
        }
        w = child;
    }
}

std::optional<XWindow> FlowRig::WaitForWindow(const std::string& className,
                                              const std::string& title, int limitMs) {
    std::optional<XWindow> found;
    WaitFor(
        [&] {
            std::vector<XWindow> v = Viewable(className, title);
            if (!v.empty()) {
                // The first viewable match in walk order.
                found = v.front();
            }
            return found.has_value();
        },
        limitMs);
    return found;
}

std::optional<XWindow> FlowRig::WaitForDialog(int width, int height, int limitMs) {
    std::optional<XWindow> found;
    WaitFor(
        [&] {
            // Dialogs are told apart only by their exact size; when two match, the later one in
            // walk order wins.
            for (const XWindow& w : Viewable("PEMU_COMMON")) {
                if (w.width == width && w.height == height) {
                    found = w;
                }
            }
            return found.has_value();
        },
        limitMs);
    return found;
}

std::optional<XWindow> FlowRig::WaitForMainWindow(int limitMs) {
    std::optional<XWindow> found;
    WaitFor(
        [&] {
            std::optional<XWindow> main = MainWindow();
            // The wait lasts until the main window shows with no dialog of the program visible, so
            // a login box still open keeps it waiting.
            if (main && main->viewable && Viewable("PEMU_COMMON").empty()) {
                found = main;
            }
            return found.has_value();
        },
        limitMs);
    return found;
}

bool FlowRig::WaitForFocus(const XWindow& window, int limitMs) {
    ::Display* d = X(m_x);
    return WaitFor(
        [&] {
            Window focus = 0;
            int revert = 0;
            XGetInputFocus(d, &focus, &revert);
            // The focus window, or one of its ancestors, is `window`.
            for (Window w = focus; w != 0 && w != PointerRoot;) {
                if (w == window.id) {
                    return true;
                }
                Window root = 0, parent = 0;
                Window* children = nullptr;
                unsigned count = 0;
                if (!XQueryTree(d, w, &root, &parent, &children, &count)) {
                    return false;
                }
                if (children) {
                    XFree(children);
                }
                if (w == root) {
                    break;
                }
                w = parent;
            }
            return false;
        },
        limitMs);
}

std::optional<long> FlowRig::WmState(const XWindow& window) {
    ::Display* d = X(m_x);
    const std::vector<long> v = LongsProperty(d, window.id, XInternAtom(d, "WM_STATE", False), 2);
    // The first item is the state (ICCCM: 1 normal, 3 iconic). A window the manager has never
    // managed has no property and gives nullopt.
    return v.empty() ? std::nullopt : std::optional<long>(v[0]);
}

void FlowRig::MinimizeByWindowManager(const XWindow& window) {
    // Xlib asks the window manager to iconify the window with a message to the root; the manager
    // does the minimizing.
    XIconifyWindow(X(m_x), window.id, DefaultScreen(X(m_x)));
    XSync(X(m_x), False);
}

void FlowRig::ActivateByWindowManager(const XWindow& window) {
    ::Display* d = X(m_x);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window.id;
    e.xclient.message_type = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = 2;  // from a pager or task bar
    e.xclient.data.l[1] = CurrentTime;
    // EWMH requires the request to go to the root with these masks, so the window manager receives
    // it.
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &e);
    XSync(d, False);
}

void FlowRig::SetScreenSaverTimeout(int seconds) {
    // The interval is 0; a timeout of 0 seconds turns the saver off.
    XSetScreenSaver(X(m_x), seconds, 0, DontPreferBlanking, AllowExposures);
    XSync(X(m_x), False);
}

std::optional<bool> FlowRig::SaverActive() {
    ::Display* d = X(m_x);
    int event = 0, error = 0;
    // Nullopt when the server lacks the screen saver extension or the query fails.
    if (!XScreenSaverQueryExtension(d, &event, &error)) {
        return std::nullopt;
    }
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    std::optional<bool> on;
    if (info && XScreenSaverQueryInfo(d, DefaultRootWindow(d), info)) {
        on = info->state == ScreenSaverOn;
    }
    if (info) {
        XFree(info);
    }
    return on;
}

void FlowRig::WatchSizes(const XWindow& window) {
    m_watched = window.id;
    // The events come to the rig's own connection, and only ConfigureNotify is read from them.
    XSelectInput(X(m_x), window.id, StructureNotifyMask);
    XSync(X(m_x), False);
}

std::vector<int> FlowRig::HeightsSeen() {
    std::vector<int> heights;
    XSync(X(m_x), False);
    XEvent e;
    // Drains the queued size changes oldest first, so each call returns only those since the last
    // one. Other event types stay queued.
    while (m_watched && XCheckTypedWindowEvent(X(m_x), m_watched, ConfigureNotify, &e)) {
        heights.push_back(e.xconfigure.height);
    }
    return heights;
}

void FlowRig::MovePointer(int x, int y) {
    // Screen -1 means the current screen, in root coordinates.
    XTestFakeMotionEvent(X(m_x), -1, x, y, CurrentTime);
    XSync(X(m_x), False);
}

void FlowRig::Click(int x, int y) {
    MovePointer(x, y);
    // The pointer must have entered the window before the press, or the press may go to what lay
    // under it before.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // enter before press
    XTestFakeButtonEvent(X(m_x), 1, True, CurrentTime);
    XSync(X(m_x), False);
    XTestFakeButtonEvent(X(m_x), 1, False, CurrentTime);
    XSync(X(m_x), False);
    WaitForButtonsUp();
}

// The window manager holds a click on a client window until it has raised
// and focused it (a synchronous grab), and what comes after the press on the
// pointer waits with it; keys do not. Once the buttons are up again the click
// has reached the window, and keys sent from here on follow it.
void FlowRig::WaitForButtonsUp() {
    // Waits at most 3000 ms and ignores the result: a button still held after that does not stop
    // the flow.
    WaitFor([&] { return !PointerButtonHeld(); }, 3000);
}

void FlowRig::Drag(int fromX, int fromY, int toX, int toY) {
    MovePointer(fromX, fromY);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // enter before press
    XTestFakeButtonEvent(X(m_x), 1, True, CurrentTime);
    XSync(X(m_x), False);
    constexpr int kSteps = 10;
    // Ten moves of 20 ms each. From x 0 to 100 the pointer passes 10, 20 and so on, and the last
    // step lands exactly on the target.
    for (int i = 1; i <= kSteps; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        MovePointer(fromX + (toX - fromX) * i / kSteps, fromY + (toY - fromY) * i / kSteps);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    XTestFakeButtonEvent(X(m_x), 1, False, CurrentTime);
    XSync(X(m_x), False);
    WaitForButtonsUp();
}

void FlowRig::DoubleClick(int x, int y) {
    MovePointer(x, y);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // No sync between the two clicks, so the server receives both within the double-click time.
    for (int i = 0; i < 2; ++i) {
        XTestFakeButtonEvent(X(m_x), 1, True, CurrentTime);
        XTestFakeButtonEvent(X(m_x), 1, False, CurrentTime);
    }
    XSync(X(m_x), False);
    WaitForButtonsUp();
}

void FlowRig::Wheel(int x, int y, int notches) {
    // The server has the pointer there (MovePointer syncs): the turns go to
    // the window under it, after its enter and motion.
    MovePointer(x, y);
    // X reports each notch as a press and release of button 4 (away) or 5.
    const unsigned int button = notches > 0 ? 4 : 5;
    for (int i = 0; i < std::abs(notches); ++i) {
        XTestFakeButtonEvent(X(m_x), button, True, CurrentTime);
        XTestFakeButtonEvent(X(m_x), button, False, CurrentTime);
    }
    XSync(X(m_x), False);
    WaitForButtonsUp();
}

void FlowRig::RightClickIn(const XWindow& window, int x, int y) {
    // The coordinates are relative to the window's position as seen when it was found; a window
    // that has moved since is missed.
    MovePointer(window.x + x, window.y + y);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // enter before press
    XTestFakeButtonEvent(X(m_x), 3, True, CurrentTime);
    XSync(X(m_x), False);
    XTestFakeButtonEvent(X(m_x), 3, False, CurrentTime);
    XSync(X(m_x), False);
    WaitForButtonsUp();
}

void FlowRig::ClickIn(const XWindow& window, int x, int y) {
    // The window's offset is the root position from Windows(), so the coordinates are client
    // coordinates like the fixture's constants.
    Click(window.x + x, window.y + y);
}

void FlowRig::Key(const std::string& name) {
    ::Display* d = X(m_x);
    const KeySym sym = XStringToKeysym(name.c_str());
    KeyCode code = XKeysymToKeycode(d, sym);
    // A name that the keyboard map cannot type sends nothing, without any error.
    if (code == 0) {
        return;
    }
    // Shift is held when the keysym is not at the keycode's first level. For "A" the first level
    // is "a", so it is typed as Shift+a.
    const bool shift = XkbKeycodeToKeysym(d, code, 0, 0) != sym;
    const KeyCode shiftCode = XKeysymToKeycode(d, XK_Shift_L);
    if (shift) {
        XTestFakeKeyEvent(d, shiftCode, True, CurrentTime);
    }
    XTestFakeKeyEvent(d, code, True, CurrentTime);
    XTestFakeKeyEvent(d, code, False, CurrentTime);
    if (shift) {
        XTestFakeKeyEvent(d, shiftCode, False, CurrentTime);
    }
    XSync(d, False);
}

void FlowRig::KeyWithControl(const std::string& name) {
    ::Display* d = X(m_x);
    // Control is held around Key, so any Shift that Key adds nests inside it.
    const KeyCode control = XKeysymToKeycode(d, XK_Control_L);
    XTestFakeKeyEvent(d, control, True, CurrentTime);
    Key(name);
    XTestFakeKeyEvent(d, control, False, CurrentTime);
    XSync(d, False);
}

// Letters and digits are sent as their own keysym names, and the listed signs by theirs. A
// character outside these, whose name XStringToKeysym does not know, is dropped without notice by
// Key. "a b" becomes a, space, b.
void FlowRig::Type(const std::string& text) {
    for (char c : text) {
        std::string name(1, c);
        if (c == ' ') {
            name = "space";
        } else if (c == '-') {
            name = "minus";
        } else if (c == '/') {
            name = "slash";
        } else if (c == '_') {
            name = "underscore";
        } else if (c == '.') {
            name = "period";
        } else if (c == '\'') {
            name = "apostrophe";
        }
        Key(name);
    }
}

// The monitors the server reports, copied into the rig's own type.
std::vector<ScreenMonitor> FlowRig::Monitors() {
    std::vector<ScreenMonitor> monitors;
    for (const testsupport::SeenMonitor& m : testsupport::ScreenMonitors(m_xvfb->Display())) {
        monitors.push_back({m.name, m.x, m.y, m.width, m.height});
    }
    return monitors;
}

int FlowRig::ScreenWidth() {
    int width = 0, height = 0;
    // -1 when the server's size cannot be read.
    return testsupport::ScreenSize(m_xvfb->Display(), &width, &height) ? width : -1;
}

void FlowRig::ShowColourWindow(int x, int y, int width, int height, uint32_t rgb) {
    ::Display* d = X(m_x);
    XSetWindowAttributes attributes{};
    // Override-redirect keeps the window manager from framing or moving it, so it lies exactly at
    // x, y.
    attributes.override_redirect = True;  // placed where asked, by no window manager
    attributes.background_pixel = rgb;    // a 24-bit TrueColor screen
    const Window w = XCreateWindow(d, DefaultRootWindow(d), x, y, static_cast<unsigned>(width),
                                   static_cast<unsigned>(height), 0, CopyFromParent, InputOutput,
                                   CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    // Button presses are asked for here so that PressesOnColourWindows can read them. The id is
    // kept so the window can be lowered later.
    XSelectInput(d, w, ButtonPressMask);
    XMapRaised(d, w);
    XSync(d, False);
    m_colourWindows.push_back(w);
}

void FlowRig::LowerColourWindows() {
    ::Display* d = X(m_x);
    for (const unsigned long w : m_colourWindows) {
        XLowerWindow(d, w);
    }
    XSync(d, False);
}

std::vector<ScreenPoint> FlowRig::PressesOnColourWindows() {
    // Only the colour windows ask this connection for button presses.
    ::Display* d = X(m_x);
    XSync(d, False);
    std::vector<ScreenPoint> presses;
    XEvent e;
    // Drains every queued press, in root coordinates, oldest first.
    while (XCheckTypedEvent(d, ButtonPress, &e)) {
        presses.push_back({e.xbutton.x_root, e.xbutton.y_root});
    }
    return presses;
}

ScreenPoint FlowRig::Pointer() {
    ::Display* d = X(m_x);
    Window root = 0, child = 0;
    int x = 0, y = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    // The pointer's position in root coordinates.
    XQueryPointer(d, DefaultRootWindow(d), &root, &child, &x, &y, &wx, &wy, &mask);
    return {x, y};
}

bool FlowRig::PointerButtonHeld() {
    ::Display* d = X(m_x);
    Window root = 0, child = 0;
    int x = 0, y = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    XQueryPointer(d, DefaultRootWindow(d), &root, &child, &x, &y, &wx, &wy, &mask);
    // Counts all five buttons, wheel buttons included, so a wheel turn that is still being
    // delivered also counts as held.
    return (mask & (Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask)) != 0;
}

long FlowRig::Pixel(int x, int y) {
    ::Display* d = X(m_x);
    // -1 when the point cannot be read, for example one outside the screen; otherwise the pixel as
    // 0xRRGGBB.
    XImage* image = XGetImage(d, DefaultRootWindow(d), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) {
        return -1;
    }
    const long pixel = static_cast<long>(XGetPixel(image, 0, 0) & 0xFFFFFF);
    XDestroyImage(image);
    return pixel;
}

// Reads the area from the root in one image and calls `pred` on each pixel as 0xRRGGBB, row by
// row. Returns -1 when the area cannot be read.
int FlowRig::CountPixels(int x, int y, int width, int height,
                         const std::function<bool(unsigned long)>& pred) {
    ::Display* d = X(m_x);
    XImage* image = XGetImage(d, DefaultRootWindow(d), x, y, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image) {
        return -1;
    }
    int n = 0;
    for (int j = 0; j < height; ++j) {
        for (int i = 0; i < width; ++i) {
            n += pred(XGetPixel(image, i, j) & 0xFFFFFF) ? 1 : 0;
        }
    }
    XDestroyImage(image);
    return n;
}

std::vector<uint32_t> FlowRig::Area(int x, int y, int width, int height) {
    std::vector<uint32_t> pixels;
    // CountPixels serves only as the walker here: the predicate stores each pixel in row order and
    // counts none. An area that cannot be read gives an empty result.
    CountPixels(x, y, width, height, [&](unsigned long p) {
        pixels.push_back(static_cast<uint32_t>(p));
        return false;
    });
    return pixels;
}

int FlowRig::DarkPixels(int x, int y, int width, int height) {
    return CountPixels(x, y, width, height, [](unsigned long p) {
        // A pixel counts as dark when each of its three channels is below 160: 0x9f9f9f is dark,
        // 0xa0a0a0 is not.
        return ((p >> 16) & 0xFF) < 160 && ((p >> 8) & 0xFF) < 160 && (p & 0xFF) < 160;
    });
}

int FlowRig::BlackPixels(int x, int y, int width, int height) {
    // Only pure black counts.
    return CountPixels(x, y, width, height, [](unsigned long p) { return p == 0; });
}

// Measures the span of the columns that hold ink. A column holds ink when some pixel in it differs
// by more than 48 in any channel from the leftmost pixel of its row. Ink in columns 10 to 239
// gives 230, and no ink gives 0. The leftmost column is compared with itself and never counts.
int FlowRig::InkWidth(int x, int y, int width, int height) {
    ::Display* d = X(m_x);
    XImage* image = XGetImage(d, DefaultRootWindow(d), x, y, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image) {
        return -1;
    }
    // Unlike the row's own left end by more than a shade of a gradient.
    auto unlike = [](unsigned long a, unsigned long b) {
        for (int shift : {0, 8, 16}) {
            const int d =
                static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
            if (d > 48 || d < -48) {
                return true;
            }
        }
        return false;
    };
    int first = -1, last = -1;
    for (int i = 0; i < width; ++i) {
        for (int j = 0; j < height; ++j) {
            if (unlike(XGetPixel(image, i, j), XGetPixel(image, 0, j))) {
                // The first column with ink is kept, and the last one found so far moves on.
                first = first < 0 ? i : first;
                last = i;
                break;
            }
        }
    }
    XDestroyImage(image);
    return first < 0 ? 0 : last - first + 1;
}

bool FlowRig::WaitForStill(const XWindow& window, int limitMs) {
    std::vector<uint32_t> last;
    return WaitFor(
        [&] {
            // Still means two captures in a row are equal. The first round is never still, and
            // neither is an area that cannot be read.
            std::vector<uint32_t> now = Area(window.x, window.y, window.width, window.height);
            const bool still = !now.empty() && now == last;
            last = std::move(now);
            return still;
        },
        limitMs);
}

void FlowRig::Shot(const std::string& name) {
    // Saved as flow_<name>.png; when the screen cannot be grabbed, nothing is saved.
    if (auto screen = testsupport::GrabScreen(m_xvfb->Display())) {
        platform::SaveArtifact(*screen, "flow_" + name + ".png");
    }
}

// Gathers what a failed flow needs: every window the walk finds, the code of each request the
// receiver got in hex, the last 30 lines of the program's output, and the last 150 lines of its
// log.
std::string FlowRig::Report() {
    std::ostringstream out;
    out << "windows:\n";
    for (const XWindow& w : Windows()) {
        out << "  " << w.className << " \"" << w.title << "\" " << w.width << "x" << w.height << "+"
            << w.x << "+" << w.y << (w.viewable ? " viewable" : "") << "\n";
    }
    if (m_command) {
        out << "requests:";
        for (const receiver_sim::ReceivedFrame& f : m_command->Frames()) {
            if (f.frame.kind == receiver_sim::SenderFrame::Kind::kRequest) {
                char code[8];
                std::snprintf(code, sizeof code, " %02x", f.frame.code);
                out << code;
            }
        }
        out << "\n";
    }
    // The program's log without the discovery's repeats, its last lines.
    std::istringstream log(AppLog());
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);) {
        // Discovery and connection-close lines repeat throughout the log and are dropped, so the
        // 150 lines kept are ones that matter.
        if (line.find("DeviceDiscover got") == std::string::npos &&
            line.find("CloseConnect") == std::string::npos) {
            lines.push_back(line);
        }
    }
    // What pemu printed, its last lines.
    std::istringstream printed(PemuOutput());
    std::vector<std::string> said;
    for (std::string line; std::getline(printed, line);) {
        said.push_back(line);
    }
    out << "pemu's output:\n";
    for (size_t i = said.size() > 30 ? said.size() - 30 : 0; i < said.size(); ++i) {
        out << said[i] << "\n";
    }
    out << "app log:\n";
    for (size_t i = lines.size() > 150 ? lines.size() - 150 : 0; i < lines.size(); ++i) {
        out << lines[i] << "\n";
    }
    return out.str();
}

}  // namespace flows
