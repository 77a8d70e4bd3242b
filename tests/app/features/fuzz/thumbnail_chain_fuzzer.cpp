// Fuzz target for the thumbnail chain, from the receiver's conference reply to
// the BMP files in the cache folder: the reply is read into its entries, the
// thumbnails of the first four are fetched (the download is served from the
// input), decoded and written into a scratch cache folder, and the cache is
// then trimmed to the conference's participants, as the thumbnail worker does.
//
// Input: byte 0 holds flags: bit i (i < 4) fails the i-th download, bit 4 + i
// puts an older thumbnail under the i-th name before its download. Bytes 1-2
// give the reply's length (big-endian), the reply follows; then each picture
// in turn, as 2 bytes of length and its bytes.
//
// Besides "no crash": only the first four entries with a picture address are
// fetched, each from its own address; a file is written only at the name's
// place directly inside the cache folder and nowhere else (the whole scratch
// tree is compared after each step); a picture kept is the BMP of what the
// download decodes to, within the tile's box; a refused or failed picture
// leaves no file, or the older one untouched; trimming deletes exactly the
// thumbnails of those not in the conference and touches nothing else.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/features/conference_reply.h"
#include "app/features/thumbnail_store.h"
#include "platform/draw/bmp_codec.h"
#include "platform/draw/jpeg_decoder.h"
#include "platform/log.h"
#include "tests/support/FuzzSupport.h"

namespace {

namespace fs = std::filesystem;
using fuzzsupport::Check;

constexpr size_t kFlagBits = pemuapp::kMaxConferenceTiles;
constexpr const char* kDirectory = "<directory>";

// What the scratch tree holds: each path below the root, a file's bytes or
// kDirectory.
using Tree = std::map<std::string, std::string>;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The process's scratch tree, in memory where there is a tmpfs (each
// thumbnail is flushed to disk): the cache folder lies two levels below
// its root, so that a path that leaves it shows up in the tree.
class Scratch {
public:
    Scratch() : m_root(fuzzsupport::MakeScratchFolder("pemu-thumbnail-chain")) {}
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    const fs::path& Root() const { return m_root; }
    fs::path Folder() const { return m_root / "cache" / "thumbnails"; }

    // Empties the tree but for the cache folder, someone's thumbnail in it
    // and a picture beside it; returns that tree.
    Tree Reset() const {
        std::error_code ec;
        fs::remove_all(m_root / "cache", ec);
        fs::create_directories(Folder(), ec);
        Check(!ec);
        WriteFile(m_root / "cache" / "beside.bmp", "not a thumbnail");
        WriteFile(Folder() / "left.bmp", "someone who left");
        return {{"cache", kDirectory},
                {"cache/thumbnails", kDirectory},
                {"cache/beside.bmp", "not a thumbnail"},
                {"cache/thumbnails/left.bmp", "someone who left"}};
    }

    Tree Read() const {
        Tree tree;
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(m_root, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            const std::string path = fs::relative(it->path(), m_root).string();
            if (it->is_directory() && !it->is_symlink()) {
                tree[path] = kDirectory;
            } else {
                Check(it->is_regular_file() && !it->is_symlink());
                tree[path] = ReadFile(it->path());
            }
        }
        Check(!ec);
        return tree;
    }

    // The path of `file` below the root; fails unless it is a file directly
    // inside the cache folder.
    std::string InFolder(const std::string& file) const {
        const fs::path path(file);
        const std::string name = path.filename().string();
        Check(!file.empty() && path.parent_path() == Folder() && name != "." && name != ".." &&
              name.find('/') == std::string::npos);
        return "cache/thumbnails/" + name;
    }

private:
    fs::path m_root;
};

struct Input {
    unsigned flags = 0;
    std::string reply;
    std::vector<std::string> pictures;  // one for each possible download
};

Input Split(std::span<const uint8_t> data) {
    Input in;
    size_t at = 0;
    const auto take = [&](size_t n) {
        n = std::min(n, data.size() - at);
        std::string bytes(reinterpret_cast<const char*>(data.data() + at), n);
        at += n;
        return bytes;
    };
    const auto length = [&] {
        if (data.size() - at < 2) {
            at = data.size();
            return size_t{0};
        }
        const size_t n = (size_t{data[at]} << 8) | data[at + 1];
        at += 2;
        return n;
    };
    if (!data.empty()) {
        in.flags = data[at++];
    }
    in.reply = take(length());
    for (size_t i = 0; i < pemuapp::kMaxConferenceTiles; ++i) {
        in.pictures.push_back(take(length()));
    }
    return in;
}

std::vector<uint8_t> BmpOf(const std::string& picture) {
    const auto image = platform::DecodeJpegWithin(
        std::span(reinterpret_cast<const uint8_t*>(picture.data()), picture.size()),
        pemuapp::kThumbnailWidth, pemuapp::kThumbnailHeight, nullptr);
    std::vector<uint8_t> bmp;
    if (image) {
        platform::EncodeBmp(image->Pixels(), platform::BmpLayout{}, &bmp);
    }
    return bmp;
}

// One download: the kept file is the BMP of what the picture decodes to,
// within the tile's box; anything else leaves the file as it was.
void Download(pemuapp::ThumbnailStore& store, const Scratch& scratch, Tree& tree,
              const pemuapp::ThumbnailJob& job, const std::string& picture, bool fails, bool older,
              size_t index) {
    const std::string file = store.BmpPath(job.name);
    const std::string path = scratch.InFolder(file);
    if (older) {
        const std::string bytes = "an older thumbnail " + std::to_string(index);
        WriteFile(file, bytes);
        tree[path] = bytes;
    }
    int fetched = 0;
    store.SetFetchForTest([&](const std::string& url, const pemuapp::HttpLimits&) {
        ++fetched;
        Check(url == job.url);
        pemuapp::HttpResult got;
        got.ok = !fails;
        got.status = fails ? 404 : 200;
        got.body = fails ? std::string() : picture;
        got.error = fails ? "HTTP status 404" : "";
        return got;
    });
    std::string error;
    const bool written = store.Fetch(job.url, job.name, &error);
    Check(fetched == 1);
    const std::vector<uint8_t> bmp = fails ? std::vector<uint8_t>() : BmpOf(picture);
    Check(written == !bmp.empty());
    Check(written || !error.empty());
    if (written) {
        const std::string bytes = ReadFile(file);
        Check(bytes == std::string(bmp.begin(), bmp.end()));
        const auto back = platform::DecodeBmp(
            std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), nullptr);
        Check(back && back->Width() >= 1 && back->Width() <= pemuapp::kThumbnailWidth &&
              back->Height() >= 1 && back->Height() <= pemuapp::kThumbnailHeight);
        tree[path] = bytes;
    }
    Check(scratch.Read() == tree);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Scratch scratch;
    static const bool quiet = [] {
        platform::SetLogSink([](platform::LogLevel, std::string_view, std::string_view) {});
        return true;
    }();
    (void)quiet;

    const Input in = Split(std::span(data, size));
    Tree tree = scratch.Reset();
    pemuapp::ThumbnailStore store(scratch.Folder().string());

    const std::vector<pemuapp::ConferenceEntry> entries = pemuapp::ParseConferenceReply(in.reply);
    const std::vector<pemuapp::ThumbnailJob> jobs = pemuapp::ThumbnailJobs(entries, store);
    Check(jobs.size() <= pemuapp::kMaxConferenceTiles);
    size_t from = 0;  // the jobs follow the entries' order
    for (size_t i = 0; i < jobs.size(); ++i) {
        while (from < entries.size() && from < pemuapp::kMaxConferenceTiles &&
               (entries[from].name != jobs[i].name || entries[from].thumbnailUrl != jobs[i].url)) {
            ++from;
        }
        Check(from < entries.size() && from < pemuapp::kMaxConferenceTiles);
        ++from;
        Download(store, scratch, tree, jobs[i], in.pictures[i], (in.flags >> i) & 1,
                 (in.flags >> (kFlagBits + i)) & 1, i);
    }

    std::vector<std::string> names;
    std::set<std::string> current;
    for (const pemuapp::ConferenceEntry& e : entries) {
        names.push_back(e.name);
        const std::string file = store.BmpPath(e.name);
        if (!file.empty()) {
            current.insert(scratch.InFolder(file));
        }
    }
    store.KeepOnly(names);
    std::erase_if(tree, [&](const auto& item) {
        const std::string& path = item.first;
        return path.starts_with("cache/thumbnails/") && path.ends_with(".bmp") &&
               current.count(path) == 0;
    });
    Check(scratch.Read() == tree);
    return 0;
}
