// Conference information against the simulated receiver's scripted answers
// and thumbnails from a loopback HTTP server: four tiles of six
// participants, which addresses are fetched, names that must stay inside
// the thumbnail folder, downloads that must leave no file, and the
// receiver-name request.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "app/features/conference_info.h"
#include "app/features/main_window_features.h"
#include "platform/draw/bmp_codec.h"
#include "tests/app/features/fake_feature_host.h"
#include "tests/receiver/conference/ConferenceReply.h"
#include "tests/support/TempDir.h"
#include "tests/vrxclientsdk/VRXClient/facade_test_env.h"

// Last: the resolver header it brings defines macros (STATUS) that the
// client's headers use as names.
#include "tests/app/features/http_test_server.h"

namespace {

namespace fs = std::filesystem;
using featuretest::FakeFeatureHost;
using featuretest::HttpTestServer;
using receiver_sim::Reply;

// The simulated receiver the client logs in to in SetUp; thumbnails come from the separate
// loopback HTTP server instead.
constexpr const char* kReceiver = "127.0.0.2";
// Forwarded requests go to the receiver under this code; AnswerOnce queues its replies under it,
// and the name test reads the sent frames by it.
constexpr uint8_t kForwardMessage = 0xc0;

// A JPEG picture of one colour; grey pictures (one byte a pixel) are made
// at a low quality, the way a small file holds a huge picture.
std::string MakeJpeg(int width, int height, bool grey = false, bool progressive = false) {
    // One byte a pixel for grey, three for RGB. The buffer is filled with 0x80, so every pixel has
    // one colour, and its row stride is width * channels.
    const int channels = grey ? 1 : 3;
    std::vector<unsigned char> rgb(static_cast<size_t>(width) * height * channels, 0x80);
    tjhandle tj = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // Grey pictures use grey subsampling at quality 10 and colour ones 4:4:4 at quality 90. The
    // progressive flag is set only when asked for.
    EXPECT_EQ(tjCompress2(tj, rgb.data(), width, width * channels, height,
                          grey ? TJPF_GRAY : TJPF_RGB, &out, &size, grey ? TJSAMP_GRAY : TJSAMP_444,
                          grey ? 10 : 90, progressive ? TJFLAG_PROGRESSIVE : 0),
              0);
    // The bytes are copied out before tjFree releases the buffer turbojpeg allocated.
    std::string jpeg(reinterpret_cast<char*>(out), size);
    tjFree(out);
    tjDestroy(tj);
    return jpeg;
}

struct Participant {
    std::string name;
    std::string address;
    std::string url;
};

// Writes big-endian: 0x1234 becomes the bytes 12 34.
void PutU16(std::string& s, uint16_t v) {
    s.push_back(static_cast<char>(v >> 8));
    s.push_back(static_cast<char>(v & 0xff));
}
// The high half goes first, so 0x01020304 becomes 01 02 03 04.
void PutU32(std::string& s, uint32_t v) {
    PutU16(s, static_cast<uint16_t>(v >> 16));
    PutU16(s, static_cast<uint16_t>(v & 0xffff));
}

// The receiver's counted list, as the NCC reply lays it out.
std::string ConferenceReply(const std::vector<Participant>& people) {
    // A 32-bit zero, a byte 1 and a 16-bit count come first; then each participant follows with
    // its name and URL, each preceded by a 16-bit length.
    std::string r;
    PutU32(r, 0);
    r.push_back(1);
    PutU16(r, static_cast<uint16_t>(people.size()));
    for (const Participant& p : people) {
        PutU16(r, static_cast<uint16_t>(p.name.size()));
        r += p.name;
        PutU32(r, ntohl(facadetest::Ip(p.address.c_str())));
        PutU32(r, 1);  // kind: projecting
        r.push_back(0);
        PutU32(r, 10);
        PutU32(r, 10);
        PutU16(r, 0);
        PutU16(r, static_cast<uint16_t>(p.url.size()));
        r += p.url;
        r.push_back(0);
    }
    return r;
}

// The forwarded message's answer: the reply size (big-endian) in a 16-byte
// head, then the reply.
std::vector<uint8_t> ForwardAnswer(const std::string& reply) {
    // A 300-byte reply gives the head 00 00 01 2C followed by twelve zero bytes, then the reply
    // itself.
    std::string head;
    PutU32(head, static_cast<uint32_t>(reply.size()));
    head.resize(16, '\0');
    const std::string all = head + reply;
    return std::vector<uint8_t>(all.begin(), all.end());
}

// Gives the paths relative to root and only for regular files, so empty folders don't count. A
// missing root gives an empty set instead of letting the iterator throw.
std::set<std::string> FilesUnder(const fs::path& root) {
    std::set<std::string> files;
    if (!fs::exists(root)) {
        return files;
    }
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (e.is_regular_file()) {
            files.insert(fs::relative(e.path(), root).string());
        }
    }
    return files;
}

class PictureServer {
public:
    // One 48x32 colour picture is served for every /t/ name; the first test decodes its BMP and
    // expects exactly that size.
    PictureServer() : m_jpeg(MakeJpeg(48, 32)) {
        auto& r = m_http.Routes();
        // Pictures of a given size are made by MakeSized before they are asked
        // for: coding a 64-megapixel picture under a sanitizer takes longer
        // than the store waits for an answer.
        r.Get(R"(/size/(\d+x\d+p?)\.jpg)",
              [this](const httplib::Request& req, httplib::Response& res) {
                  // matches[1] is the captured "<w>x<h>" with its optional "p". A size never made
                  // answers 404, so a missing MakeSized call shows up as a failed download.
                  const auto it = m_sized.find(req.matches[1]);
                  if (it == m_sized.end()) {
                      res.status = 404;
                      return;
                  }
                  res.set_content(it->second, "image/jpeg");
              });
        r.Get(R"(/t/[^/]+\.jpg)", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(m_jpeg, "image/jpeg");
        });
        // A 404 whose body is a valid JPEG, so the store must reject the download by its status,
        // not by its content.
        r.Get("/missing.jpg", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content(MakeJpeg(8, 8), "image/jpeg");
        });
        r.Get("/cut.jpg", [this](const httplib::Request&, httplib::Response& res) {
            // Half of a valid JPEG, to stand for a truncated download.
            res.set_content(m_jpeg.substr(0, m_jpeg.size() / 2), "image/jpeg");
        });
        r.Get("/text.jpg", [](const httplib::Request&, httplib::Response& res) {
            // HTML served under a .jpg name.
            res.set_content("<html>not a picture</html>", "text/html");
        });
        EXPECT_TRUE(m_http.Start());
    }
    // Builds full URLs from the server's base, e.g. Url("/t/p0.jpg").
    std::string Url(const std::string& path) const { return m_http.Base() + path; }
    // Makes the picture served as /size/<width>x<height>.jpg; call before the
    // server is asked for it.
    // "/size/<width>x<height>[p].jpg": a grey picture, progressive with "p".
    void MakeSized(int width, int height, bool progressive = false) {
        std::string jpeg = MakeJpeg(width, height, true, progressive);
        std::lock_guard<std::mutex> g(m_sizedLock);
        // The key is the same text the /size/ route captures, e.g. "2048x2048p" for a progressive
        // 2048 x 2048 picture.
        m_sized[std::to_string(width) + "x" + std::to_string(height) + (progressive ? "p" : "")] =
            std::move(jpeg);
    }

private:
    std::string m_jpeg;
    std::mutex m_sizedLock;
    std::map<std::string, std::string> m_sized;
    // Declared last so it is destroyed first: its handlers use m_jpeg and m_sized through this,
    // and members are destroyed in reverse order.
    HttpTestServer m_http;
};

class ConferenceTest : public testing::Test {
protected:
    void SetUp() override {
        // Discover points the client at the simulator's port, and the login must succeed before
        // any forwarded request can go. host.client then hands this logged-in client to the
        // features.
        ASSERT_EQ(facadetest::Discover(client, {{kReceiver, receiver.sim->Port()}}), 0);
        ASSERT_EQ(client.Login(facadetest::Ip(kReceiver), "alice", "6049"), 0)
            << client.GetErrorMessage();
        host.client = &client;
    }
    // Each call queues a single reply; a request beyond the queued ones gets the simulator's own
    // answer, which the empty-answer test shows parses to nothing.
    void AnswerOnce(const std::string& reply) {
        receiver.sim->QueueReply(kForwardMessage, Reply::Answer(ForwardAnswer(reply)));
    }
    fs::path Folder() const { return dir.Path() / "thumbnails"; }

    // Declared before the client so that it is destroyed after it.
    facadetest::SimReceiver receiver{kReceiver};  // outlives the client
    facadetest::TestClient client;
    testsupport::TempDir dir;
    PictureServer pictures;
    FakeFeatureHost host;
};

TEST_F(ConferenceTest, SixParticipantsGiveFourThumbnailsAndTheTallWindow) {
    std::vector<Participant> people;
    for (int i = 0; i < 6; ++i) {
        const std::string name = "p" + std::to_string(i);
        people.push_back(
            {name, "10.0.0." + std::to_string(10 + i), pictures.Url("/t/" + name + ".jpg")});
    }
    AnswerOnce(ConferenceReply(people));
    host.ownAddresses = {facadetest::Ip("10.0.0.12")};
    pemuapp::MainWindowFeatures features(host, host, {.thumbnailFolder = Folder().string()});
    pemuapp::ConferenceInfo& conference = features.Conference();

    // The fetch runs on a worker thread; waiting for the workers before reading the posts means
    // the update command has already been posted.
    features.FetchConferenceInfo();
    conference.WaitForWorkersForTest();
    EXPECT_EQ(host.Posted(), std::vector<uint32_t>{pemuapp::kCmdConferenceUpdated});
    const auto entries = conference.Entries();
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(entries[5].dotted, "10.0.0.15");
    EXPECT_EQ(entries[0].thumbnailUrl, people[0].url);
    EXPECT_EQ(conference.OwnPosition(), 2);

    // Handling the update command records the tall window and starts the downloads, which post
    // kCmdThumbnailsReady when they finish. Only p0 to p3 get files, so only the first four
    // participants are fetched.
    EXPECT_TRUE(features.OnCommand(pemuapp::kCmdConferenceUpdated));
    EXPECT_EQ(host.heights, std::vector<bool>{true});
    conference.WaitForWorkersForTest();
    EXPECT_EQ(host.Posted(), (std::vector<uint32_t>{pemuapp::kCmdConferenceUpdated,
                                                    pemuapp::kCmdThumbnailsReady}));
    EXPECT_EQ(FilesUnder(Folder()),
              (std::set<std::string>{"p0.bmp", "p1.bmp", "p2.bmp", "p3.bmp"}));
    const std::string bmp = testsupport::ReadFile((Folder() / "p0.bmp").string());
    std::string reason;
    const auto image = platform::DecodeBmp(
        std::span(reinterpret_cast<const uint8_t*>(bmp.data()), bmp.size()), &reason);
    ASSERT_TRUE(image) << reason;
    EXPECT_EQ(image->Width(), 48);
    EXPECT_EQ(image->Height(), 32);
    // The folder is made with owner-only permissions, with no group or other bits set.
    EXPECT_EQ(fs::status(Folder()).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_TRUE(features.OnCommand(pemuapp::kCmdThumbnailsReady));
    EXPECT_EQ(host.tileRefreshes.size(), 2u);
}

TEST_F(ConferenceTest, OnlyAddressesWithJpgAfterTheirStartAreFetched) {
    // ".jpg" has nothing before the suffix, and the second URL ends in ".png", so neither is
    // fetched. With two participants the window stays short and no ready command is posted.
    AnswerOnce(ConferenceReply({
        {"dot", "10.0.0.1", ".jpg"},
        {"png", "10.0.0.2", pictures.Url("/t/png.png")},
    }));
    pemuapp::MainWindowFeatures features(host, host, {.thumbnailFolder = Folder().string()});
    features.FetchConferenceInfo();
    features.Conference().WaitForWorkersForTest();
    features.OnCommand(pemuapp::kCmdConferenceUpdated);
    features.Conference().WaitForWorkersForTest();
    EXPECT_EQ(host.heights, std::vector<bool>{false});
    EXPECT_EQ(host.Posted(), std::vector<uint32_t>{pemuapp::kCmdConferenceUpdated});
    EXPECT_TRUE(FilesUnder(Folder()).empty());
    EXPECT_FALSE(pemuapp::HasThumbnail(""));
    EXPECT_TRUE(pemuapp::HasThumbnail("x.jpg"));
}

TEST_F(ConferenceTest, AnEmptyAnswerKeepsTheEntries) {
    AnswerOnce(
        ConferenceReply({{"a", "10.0.0.1", ""}, {"b", "10.0.0.2", ""}, {"c", "10.0.0.3", ""}}));
    // Uses ConferenceInfo on its own; Refresh returns true when the answer parsed into entries.
    pemuapp::ConferenceInfo conference(host, host, Folder().string());
    EXPECT_TRUE(conference.Refresh({}));
    // A refresh whose answer is empty returns false and leaves the three earlier entries in place.
    EXPECT_FALSE(conference.Refresh({}));  // the simulator's own answer is empty
    EXPECT_EQ(conference.Entries().size(), 3u);
    EXPECT_TRUE(conference.MoreThanTwo());
}

TEST_F(ConferenceTest, ReceiverNameGoesWithItsCharacterCount) {
    pemuapp::ConferenceInfo conference(host, host, Folder().string());
    EXPECT_EQ(conference.SetDeviceName("Hall nine"), "Hall nine");
    // Waits for a frame and then for the simulator to settle, so the last forwarded frame is the
    // name request.
    ASSERT_TRUE(receiver.sim->WaitForFrames(1));
    receiver.sim->Settle();
    const auto frames = receiver.sim->FramesWithCode(kForwardMessage);
    ASSERT_FALSE(frames.empty());
    const auto& p = frames.back().payload;
    ASSERT_GE(p.size(), 32u);
    // The request text starts after the payload's 32-byte head. It is "SET_RECVNAME", a two-digit
    // count, then the name: "Hall nine" has nine characters, hence "09".
    EXPECT_EQ(std::string(p.begin() + 32, p.end()), "SET_RECVNAME09Hall nine");
}

// The count is of UTF-8 characters: the six bytes of "äöü" count as 03, and 20 x's are cut to 16
// characters, counted as 16.
TEST(ReceiverNameTest, CountIsOfCharactersAndTheNameIsCut) {
    struct Row {
        std::string name;
        std::string request;
    } rows[] = {
        {"abcdefghi", "SET_RECVNAME09abcdefghi"},
        {"abcdefghij", "SET_RECVNAME10abcdefghij"},
        {"", "SET_RECVNAME00"},
        {std::string(20, 'x'), "SET_RECVNAME16" + std::string(16, 'x')},
        {"\xC3\xA4\xC3\xB6\xC3\xBC", "SET_RECVNAME03\xC3\xA4\xC3\xB6\xC3\xBC"},
        {std::string(40, '\xE2'), ""},  // stray lead bytes: counted as characters, cut to 97 bytes
    };
    for (const Row& row : rows) {
        std::string sent;
        const std::string request = pemuapp::BuildSetReceiverName(row.name, &sent);
        // Whatever the row, the name actually sent stays within the byte limit.
        EXPECT_LE(sent.size(), pemuapp::kMaxReceiverNameBytes);
        if (!row.request.empty()) {
            EXPECT_EQ(request, row.request);
        }
    }
    std::string sent;
    // Four-byte lead bytes with no continuation bytes, then plain letters, must still be cut to
    // the byte limit.
    pemuapp::BuildSetReceiverName(std::string(20, '\xF0') + std::string(100, 'a'), &sent);
    EXPECT_LE(sent.size(), pemuapp::kMaxReceiverNameBytes);
}

TEST(ThumbnailStoreTest, NamesFromTheReceiverStayInsideTheFolder) {
    testsupport::TempDir dir;
    PictureServer pictures;
    const fs::path folder = dir.Path() / "thumbnails";
    pemuapp::ThumbnailStore store(folder.string());
    // Each name must map to one file directly inside the folder or be refused. Per the expected
    // set below, "/" and control bytes become "_", the 300-character name is cut to 64 characters,
    // and ".." is refused.
    const std::string names[] = {"../x", "/etc/passwd",  "a/b",
                                 "..",   "\x01\x02\x7f", std::string(300, 'n')};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string path = store.BmpPath(name);
        // Fetch writes a file exactly when BmpPath gives a path; the ".." name gets neither.
        EXPECT_EQ(store.Fetch(pictures.Url("/t/any.jpg"), name), !path.empty());
        if (!path.empty()) {
            EXPECT_EQ(fs::path(path).parent_path(), folder);
            EXPECT_TRUE(fs::exists(path));
        }
    }
    // Lists everything under the temporary directory, not just the folder, so a file written
    // outside the folder would show up here.
    EXPECT_EQ(FilesUnder(dir.Path()),
              (std::set<std::string>{"thumbnails/.._x.bmp", "thumbnails/_etc_passwd.bmp",
                                     "thumbnails/a_b.bmp", "thumbnails/___.bmp",
                                     "thumbnails/" + std::string(64, 'n') + ".bmp"}));
}

TEST(ThumbnailStoreTest, FailedDownloadsLeaveNoFile) {
    testsupport::TempDir dir;
    PictureServer pictures;
    struct Row {
        const char* name;
        std::string url;
        // The download cap in bytes: 2u << 20 is 2,097,152. The "too large" row's cap of 64 is
        // smaller than the 48x32 picture it fetches.
        size_t cap;
    } rows[] = {
        {"not found", pictures.Url("/missing.jpg"), 2u << 20},
        {"truncated", pictures.Url("/cut.jpg"), 2u << 20},
        {"not a JPEG", pictures.Url("/text.jpg"), 2u << 20},
        {"too large", pictures.Url("/t/big.jpg"), 64},
        {"no server", featuretest::AbsentServerBase() + "/t/a.jpg", 2u << 20},
        {"other scheme", "file:///etc/passwd", 2u << 20},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new store on the same folder for each row, so one row's failure can't leave state for
        // the next.
        pemuapp::ThumbnailStore store(dir.File("thumbnails"));
        store.SetLimitsForTest({5000, 10000, row.cap});
        std::string error;
        EXPECT_FALSE(store.Fetch(row.url, "someone", &error));
        EXPECT_FALSE(error.empty());
        // No partial or temporary file may remain anywhere under the directory.
        EXPECT_TRUE(FilesUnder(dir.Path()).empty());
    }
}

// The receiver names the picture: a small file may hold a huge one. Its
// header decides before anything is decoded: a larger picture is scaled
// down by the decoder to the size a tile shows, its aspect kept; one whose
// decode would take too much memory (a progressive picture holds all its
// coefficients whatever the scale) is refused.
TEST(ThumbnailStoreTest, LargePicturesAreDecodedAtTheTilesSizeOrRefusedFromTheirHeader) {
    // Traced through the rows, the box is 212 wide and 120 high. 2048x1536 is bound by its height,
    // giving 160x120. 1024x100 is bound by its width: 100*212/1024 = 20.7, shown as 21. For
    // 4104x16, 16*212/4104 = 0.83, so the height is 1.
    testsupport::TempDir dir;
    PictureServer pictures;
    const struct {
        int width, height;
        bool progressive;
        int bmpWidth, bmpHeight;  // 0: refused
    } rows[] = {
        {100, 50, false, 100, 50},     {512, 512, false, 120, 120},   {2048, 1536, false, 160, 120},
        {1024, 100, false, 212, 21},   {4096, 4096, false, 120, 120}, {4104, 16, false, 212, 1},
        {16384, 4096, false, 212, 53}, {2048, 2048, true, 120, 120},  {4096, 4096, true, 0, 0},
    };
    for (const auto& row : rows) {
        // Every picture is coded before any fetch, as PictureServer requires.
        pictures.MakeSized(row.width, row.height, row.progressive);
    }
    for (const auto& row : rows) {
        const std::string size = std::to_string(row.width) + "x" + std::to_string(row.height) +
                                 (row.progressive ? "p" : "");
        SCOPED_TRACE(size);
        pemuapp::ThumbnailStore store(dir.File("thumbnails"));
        std::string error;
        const bool written = store.Fetch(pictures.Url("/size/" + size + ".jpg"), size, &error);
        ASSERT_EQ(written, row.bmpWidth != 0) << error;
        const std::string path = store.BmpPath(size);
        if (!written) {
            // A refusal must name the memory its decode would need and must leave no BMP behind.
            EXPECT_NE(error.find("MB to decode"), std::string::npos) << error;
            EXPECT_FALSE(fs::exists(path));
            continue;
        }
        const std::string bmp = testsupport::ReadFile(path);
        std::string reason;
        const auto image = platform::DecodeBmp(
            std::span(reinterpret_cast<const uint8_t*>(bmp.data()), bmp.size()), &reason);
        ASSERT_TRUE(image) << reason;
        EXPECT_EQ(image->Width(), row.bmpWidth);
        EXPECT_EQ(image->Height(), row.bmpHeight);
        EXPECT_LE(image->Width(), pemuapp::kThumbnailWidth);
        EXPECT_LE(image->Height(), pemuapp::kThumbnailHeight);
    }
}

// Conference information is read every few seconds: the cache keeps the
// thumbnails of the current participants only.
TEST_F(ConferenceTest, ThumbnailsOfThoseWhoLeftAreDeleted) {
    auto people = [&](std::initializer_list<const char*> names) {
        std::vector<Participant> list;
        int i = 0;
        for (const char* name : names) {
            list.push_back({name, "10.0.0." + std::to_string(20 + i++),
                            pictures.Url(std::string("/t/") + name + ".jpg")});
        }
        return list;
    };
    pemuapp::MainWindowFeatures features(host, host, {.thumbnailFolder = Folder().string()});
    pemuapp::ConferenceInfo& conference = features.Conference();
    const struct {
        std::vector<Participant> present;
        std::set<std::string> files;
    } rounds[] = {
        {people({"ann", "bob", "cid"}), {"ann.bmp", "bob.bmp", "cid.bmp"}},
        {people({"bob", "dan"}), {"bob.bmp", "dan.bmp"}},
        {people({"eve", "fay", "gus", "hal"}), {"eve.bmp", "fay.bmp", "gus.bmp", "hal.bmp"}},
        {{{"ivy", "10.0.0.30", ""}}, {}},
    };
    // The folder is made beforehand, with the same owner-only permissions the store gives it, so
    // that the leftover temporary file can be put there.
    fs::create_directories(Folder());
    fs::permissions(Folder(), fs::perms::owner_all);
    // Left by a write whose process was killed (no process has that number).
    std::ofstream(Folder() / "old.bmp.tmp-999999999-1") << "left by a killed write";
    // After each round the folder must hold exactly the current participants' BMPs. The first
    // round's expected set leaves out the leftover temporary file, so it must be gone by then. In
    // the last round the one participant has no URL, so every earlier file goes.
    for (const auto& round : rounds) {
        SCOPED_TRACE(round.present.size());
        AnswerOnce(ConferenceReply(round.present));
        features.FetchConferenceInfo();
        conference.WaitForWorkersForTest();
        EXPECT_TRUE(features.OnCommand(pemuapp::kCmdConferenceUpdated));
        conference.WaitForWorkersForTest();
        EXPECT_EQ(FilesUnder(Folder()), round.files);
    }
}

}  // namespace

namespace {

// The lock marker and the signal level of a reply reach the entries (the
// receiver simulator writes the reply).
TEST(ConferenceReplyTest, LockAndSignalLevelAreKept) {
    std::vector<receiver_sim::ConferenceSender> senders(4);
    senders[0] = {"open", 0x0A000001, 0, "", 0, 0};
    senders[1] = {"locked, low", 0x0A000002, 0, "1357", 20, 10};
    senders[2] = {"moderate", 0x0A000003, 1, "", 40, 10};
    senders[3] = {"excellent", 0x0A000004, 10, "", 60, 70};
    // The simulator's answer includes the forwarded message's 16-byte head, laid out as in
    // ForwardAnswer, so parsing starts after it.
    const std::vector<uint8_t> answer = receiver_sim::ConferenceAnswer(senders);
    // The forwarded answer's 16-byte head, then the counted list.
    const std::vector<pemuapp::ConferenceEntry> entries =
        pemuapp::ParseConferenceReply(std::string(answer.begin() + 16, answer.end()));
    ASSERT_EQ(entries.size(), 4u);
    const struct {
        const char* lock;
        int level;
    } want[] = {{"", 3}, {"a", 1}, {"", 2}, {"", 3}};
    for (size_t i = 0; i < entries.size(); ++i) {
        // Each entry is traced by its name, so a failure shows which sender's lock marker or
        // signal level differs.
        SCOPED_TRACE(entries[i].name);
        EXPECT_EQ(entries[i].lockMarker, want[i].lock);
        EXPECT_EQ(entries[i].signalLevel, want[i].level);
    }
}

}  // namespace
