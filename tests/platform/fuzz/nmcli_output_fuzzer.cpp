// Fuzz target: what nmcli prints, as the Wi-Fi pages read it.
//
// The input is a network name and a key, each a length byte and its bytes,
// then nmcli's answers in turn: [exit code][length, 2 bytes little-endian]
// [output]. The whole input is also read as the access-point listing, the
// first answer as NetworkManager's state and as the current network.
//
// Besides "no crash": the listing gives exactly the lines that split into
// seven fields with a signal of 0 to 100, with their names; terse fields
// written back with their escapes split to the same fields; joining a network
// deletes only the program's own connections for it (named "Pemu: <name>",
// of Wi-Fi type, holding that very name), never puts the key on a command line
// or into an error text, and leaves no key file behind.
#include <dirent.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/nm_wifi_join.h"
#include "platform/nm_wifi_provider.h"
#include "tests/support/FuzzSupport.h"

namespace {

using fuzzsupport::Check;

// A key byte that nothing else of the input carries: where it shows, the key
// went out.
constexpr char kKeyMark = '\x7f';

std::string Without(std::string_view text, char c) {
    std::string out;
    for (char x : text) {
        if (x != c) {
            out.push_back(x);
        }
    }
    return out;
}

// The harness's own reading of a terse line: fields at ':', '\' escapes.
std::vector<std::string> Fields(std::string_view line) {
    std::vector<std::string> fields(1);
    bool escaped = false;
    for (size_t i = 0; i < line.size(); ++i) {
        if (escaped) {
            fields.back().push_back(line[i]);
            escaped = false;
        } else if (line[i] == '\\' && i + 1 < line.size()) {
            escaped = true;
        } else if (line[i] == ':') {
            fields.emplace_back();
        } else {
            fields.back().push_back(line[i]);
        }
    }
    return fields;
}

std::vector<std::string> Lines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string line(text.substr(start, end - start));
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

std::string Escaped(const std::vector<std::string>& fields) {
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) {
            line.push_back(':');
        }
        for (char c : fields[i]) {
            if (c == ':' || c == '\\') {
                line.push_back('\\');
            }
            line.push_back(c);
        }
    }
    return line;
}

bool IsSignal(const std::string& text) {
    if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != text.npos) {
        return false;
    }
    return std::atoi(text.c_str()) <= 100;
}

void Listing(std::string_view output) {
    const std::vector<platform::NmAccessPoint> points = platform::ParseNmcliWifiList(output);
    size_t next = 0;
    for (const std::string& line : Lines(output)) {
        const std::vector<std::string> fields = Fields(line);
        Check(platform::SplitNmcliTerse(line) == fields);
        Check(platform::SplitNmcliTerse(Escaped(fields)) == fields);
        if (fields.size() != 7 || !IsSignal(fields[2])) {
            continue;
        }
        Check(next < points.size());
        const platform::NmAccessPoint& ap = points[next++];
        Check(ap.point.ssid == fields[0] && ap.point.bssid == fields[1]);
        Check(ap.point.signal == std::atoi(fields[2].c_str()));
        const int auth = ap.point.authentication;
        Check(auth == platform::kWifiAuthOpen || auth == platform::kWifiAuthWep ||
              auth == platform::kWifiAuthWpa || auth == platform::kWifiAuthWpa2);
        Check(ap.channel >= -1 && ap.channel <= 999);
        Check(ap.cipher.empty() || ap.cipher == "CCMP" || ap.cipher == "TKIP" ||
              ap.cipher == "WEP");
    }
    Check(next == points.size());
}

struct Answer {
    int code = 0;
    std::string output;
};

// nmcli as the input answers it, remembering what the program asked.
class FakeNmcli {
public:
    explicit FakeNmcli(std::vector<Answer> answers) : m_answers(std::move(answers)) {}

    int Run(const std::vector<std::string>& args, std::string* out) {
        for (const std::string& arg : args) {
            Check(arg.find(kKeyMark) == std::string::npos);  // never the key
        }
        Answer answer;
        if (m_next < m_answers.size()) {
            answer = m_answers[m_next++];
        }
        m_calls.push_back({args, answer});
        *out = answer.output;
        return answer.code;
    }

    struct Call {
        std::vector<std::string> args;
        Answer answer;
    };
    const std::vector<Call>& Calls() const { return m_calls; }

private:
    std::vector<Answer> m_answers;
    size_t m_next = 0;
    std::vector<Call> m_calls;
};

bool Is(const std::vector<std::string>& args, const std::vector<std::string>& head) {
    return args.size() >= head.size() && std::equal(head.begin(), head.end(), args.begin());
}

// Every deleted connection was listed under the program's own name for
// `ssid`, as Wi-Fi, and its stored name was `ssid`.
void CheckDeletions(const FakeNmcli& nmcli, const std::string& ssid) {
    const std::string own = platform::NmOwnConnectionName(ssid);
    std::set<std::string> listedOwn;
    std::set<std::string> holdsSsid;
    for (const FakeNmcli::Call& call : nmcli.Calls()) {
        if (Is(call.args, {"-t", "-f", "NAME,UUID,TYPE", "connection", "show"})) {
            for (const std::string& line : Lines(call.answer.output)) {
                const std::vector<std::string> f = Fields(line);
                if (f.size() == 3 && f[0] == own && (f[2] == "802-11-wireless" || f[2] == "wifi")) {
                    listedOwn.insert(f[1]);
                }
            }
        } else if (Is(call.args, {"-g", "802-11-wireless.ssid", "connection", "show", "uuid"})) {
            const std::vector<std::string> lines = Lines(call.answer.output);
            const std::string stored = lines.empty() ? std::string() : lines.front();
            if (stored == ssid || Fields(stored) == std::vector<std::string>{ssid}) {
                holdsSsid.insert(call.args.back());
            }
        } else if (Is(call.args, {"connection", "delete", "uuid"})) {
            const std::string& uuid = call.args.back();
            Check(listedOwn.count(uuid) == 1 && holdsSsid.count(uuid) == 1);
            Check(!uuid.empty() && uuid.front() != '-');
        }
    }
}

// The caller's private folder, where the key file goes; removed at exit.
struct PrivateFolder {
    PrivateFolder() {
        char made[] = "/tmp/pemu-nmcli-XXXXXX";
        Check(::mkdtemp(made) != nullptr);
        path = made;
    }
    ~PrivateFolder() { ::rmdir(path.c_str()); }
    std::string path;
};

bool EmptyFolder(const std::string& path) {
    DIR* dir = ::opendir(path.c_str());
    Check(dir != nullptr);
    bool empty = true;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        empty = empty && (name == "." || name == "..");
    }
    ::closedir(dir);
    return empty;
}

std::string TakeText(std::string_view& in) {
    if (in.empty()) {
        return {};
    }
    const size_t n = std::min<size_t>(static_cast<uint8_t>(in[0]), in.size() - 1);
    std::string text(in.substr(1, n));
    in.remove_prefix(1 + n);
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    Listing(input);

    std::string_view rest = input;
    const std::string ssid = Without(TakeText(rest), kKeyMark);
    const std::string keyTail = TakeText(rest);
    std::vector<Answer> answers;
    while (rest.size() >= 3) {
        Answer answer;
        answer.code = static_cast<uint8_t>(rest[0]) % 5;  // 0 mostly: others fail a step
        const size_t n = std::min<size_t>(
            static_cast<uint8_t>(rest[1]) | static_cast<size_t>(static_cast<uint8_t>(rest[2])) << 8,
            rest.size() - 3);
        answer.output = Without(rest.substr(3, n), kKeyMark);
        rest.remove_prefix(3 + n);
        answers.push_back(answer);
    }
    if (!answers.empty()) {
        const Answer& first = answers.front();
        const platform::WifiServiceState state =
            platform::ParseNmServiceState(first.code, first.output);
        if (state == platform::WifiServiceState::kManaged) {
            const std::vector<std::string> f = Fields(Lines(first.output).front());
            Check(first.code == 0 && f.size() >= 3 && f[0] == "running" && f[1] == "enabled" &&
                  f[2] == "enabled");
        }
        const std::string current = platform::ParseNmCurrentNetwork(first.output);
        Check(current.find('\n') == std::string::npos);
    }

    static const PrivateFolder folder;
    FakeNmcli nmcli(answers);
    platform::WifiJoinRequest request;
    request.ssid = ssid;
    request.key = keyTail.empty() ? std::string() : kKeyMark + keyTail;
    request.authentication = keyTail.size() % 2 ? 0 : 6;
    std::string error;
    platform::NmJoinNetwork(
        request,
        [&nmcli](const std::vector<std::string>& args, std::string* out) {
            return nmcli.Run(args, out);
        },
        folder.path, &error);
    Check(error.find(kKeyMark) == std::string::npos);
    Check(EmptyFolder(folder.path));
    CheckDeletions(nmcli, ssid);
    return 0;
}
