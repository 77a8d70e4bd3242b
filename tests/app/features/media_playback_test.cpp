// Media-file playback over a fake probe and fake receiver rows: the file
// checks, the receiver count, play, the progress knob and seeking; and one
// probe of a real file through the MediaInfo library, when it is installed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/features/media_playback.h"
#include "app/features/media_probe.h"
#include "tests/app/features/fake_feature_host.h"
#include "tests/support/TempDir.h"
#include "vrxclientsdk/VRXClient/VRXClient.h"

namespace {

using featuretest::FakeFeatureHost;
using pemuapp::MediaStream;

using Facts = std::map<std::string, std::string>;  // "General/Format" -> value

// Facts are looked up under "Stream/Key" names. kNames is indexed by the stream's integer value,
// so this fake relies on General, Video and Audio being 0, 1 and 2 in that order. A key the map
// lacks gives an empty string.
class FakeFacts final : public pemuapp::MediaFacts {
public:
    explicit FakeFacts(Facts facts) : m_facts(std::move(facts)) {}
    bool Open(const std::string&) override { return true; }
    std::string Get(MediaStream stream, const std::string& key) override {
        static const char* const kNames[] = {"General", "Video", "Audio"};
        const auto it = m_facts.find(std::string(kNames[static_cast<int>(stream)]) + "/" + key);
        return it == m_facts.end() ? std::string() : it->second;
    }

private:
    Facts m_facts;
};

// Each action records its name and arguments in calls and returns reached; CheckedCount returns
// checked. Both default to 1.
class FakeRows final : public pemuapp::CheckedReceivers {
public:
    int CheckedCount() override { return checked; }
    int StopPlayImage() override { return Note("StopPlayImage"); }
    int PlayVideoFile(const std::string& p) override { return Note("PlayVideo " + p); }
    int PlayAudioFile(const std::string& p) override { return Note("PlayAudio " + p); }
    int PauseVideoFile() override { return Note("Pause"); }
    int ResumeVideoFile() override { return Note("Resume"); }
    int StopVideoFile() override { return Note("Stop"); }
    int SeekVideoFile(int s) override { return Note("Seek " + std::to_string(s)); }
    int MuteUnmute() override { return Note("Mute"); }
    int SetRepeat(bool on) override { return Note(on ? "Repeat 1" : "Repeat 0"); }
    int SetVolume(int v) override { return Note("Volume " + std::to_string(v)); }

    // Setting reached to 0 makes every action report that no receiver took it; the audio case
    // below uses this to make play fail.
    int Note(std::string call) {
        calls.push_back(std::move(call));
        return reached;
    }
    int checked = 1;
    int reached = 1;
    std::vector<std::string> calls;
};

// Only the status is faked. Tests set it to steer what playback sees: projecting, paused, or idle
// to end the file under Tick.
class StateClient final : public VRXClient {
public:
    ~StateClient() override { Shutdown(); }
    int GetStatus() override { return status; }
    int status = kVrxMediaPlaying;
};

// A playable MPEG-1 file of `playTime` milliseconds.
Facts Playable(const char* playTime) {
    // A PlayTime of "0" gives a file with no known duration. That leaves the tick unarmed and
    // makes a seek send nothing.
    return {{"Video/Codec", "MPEG-1V"}, {"General/PlayTime", playTime}};
}

// Without the library the factory returns an empty pointer, which is the case the "no library"
// rows test. Otherwise each call copies the captured facts into a new FakeFacts.
pemuapp::MediaPlayback::ProbeFactory Probe(Facts facts, bool library = true) {
    if (!library) {
        return [] { return std::unique_ptr<pemuapp::MediaFacts>(); };
    }
    return [facts] { return std::make_unique<FakeFacts>(facts); };
}

TEST(MediaProbeTest, ExtensionAndAudioListRules) {
    // The extension is the last three characters, lowercased: "Film.MPEG" gives "peg", and "x",
    // shorter than three, gives itself.
    EXPECT_EQ(pemuapp::MediaExtension("C:/clips/Film.MPEG"), "peg");
    EXPECT_EQ(pemuapp::MediaExtension("a.Mp4"), "mp4");
    EXPECT_EQ(pemuapp::MediaExtension("x"), "x");
    struct Row {
        std::string list;
        bool supported;
    } rows[] = {
        {"", true},
        {"AAC / AC3", true},
        {"aac lc / pcm", true},
        {"FLAC / AAC", false},  // the first name decides a refusal
        {"AAC / FLAC", true},   // once one matched, unknown names are skipped
        {"Opus", false},
    };
    // Each row gets a probe holding only the audio list, so nothing else about the file can sway
    // the answer.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.list);
        FakeFacts facts({{"General/Audio_Codec_List", row.list}});
        EXPECT_EQ(pemuapp::IsAudioCodecListSupported(facts), row.supported);
    }
}

// In each row, accepted means the path comes back and otherwise an empty string does; box means
// exactly one "Unsupported file format!" message. Audio and duration are checked only for accepted
// files, with the duration in seconds from PlayTime in milliseconds, e.g. 600000 → 600.
TEST(MediaPlaybackTest, ChosenFilesAreCheckedByKind) {
    struct Row {
        const char* name;
        std::string path;
        Facts facts;
        bool library;
        bool accepted;
        bool box;
        bool audio;
        int duration;
    } rows[] = {
        {"MPEG by its last letters",
         "/v/film.MPEG",
         {{"Video/Codec", "mpeg-1v"}, {"General/PlayTime", "600000"}},
         true,
         true,
         false,
         false,
         600},
        {"m4t silently", "/v/x.m4t", {}, true, false, false, false, 0},
        {"audio list",
         "/a/song.mp3",
         {{"General/Format", "MPEG Audio"}, {"General/Audio_Codec_List", "AAC / AC3"}},
         true,
         true,
         false,
         true,
         0},
        {"audio list refused",
         "/a/song.wav",
         {{"General/Audio_Codec_List", "FLAC / AAC"}},
         true,
         false,
         true,
         false,
         0},
        {"mp4 encrypted",
         "/v/a.mp4",
         {{"General/Format", "MPEG-4"}, {"General/Encryption", "AES"}},
         true,
         false,
         true,
         false,
         0},
        {"mp4 of no format the library knows", "/v/notes.mp4", {}, true, false, true, false, 0},
        {"mp4 without the library", "/v/a.mp4", {}, false, true, false, false, 0},
        {"MPEG-2PS without codec",
         "/v/a.vob",
         {{"General/Format", "MPEG-2PS"}},
         true,
         true,
         false,
         false,
         0},
        {"unknown codec", "/v/a.avi", {{"Video/Codec", "H263"}}, true, false, true, false, 0},
        {"four-character code of a newer library",
         "/v/a.avi",
         {{"Video/CodecID", "xvid"}, {"General/PlayTime", "10000"}},
         true,
         true,
         false,
         false,
         10},
        {"unknown four-character code",
         "/v/a.avi",
         {{"Video/CodecID", "H264"}},
         true,
         false,
         true,
         false,
         0},
        {"the old field first",
         "/v/a.avi",
         {{"Video/Codec", "H263"}, {"Video/CodecID", "XVID"}},
         true,
         false,
         true,
         false,
         0},
        {"no library", "/v/a.avi", {}, false, true, false, false, 0},
    };
    // Each row gets a new host and rows, so box counts start at zero. An .MPEG file passes by its
    // last three letters, lowercased. Any file is accepted unchecked when there is no library, but
    // an .mp4 the library knows no format for is refused with a box. A Codec of H263 refuses the
    // file even though its CodecID alone would pass.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeFeatureHost host;
        FakeRows rowsSeen;
        pemuapp::MediaPlayback media(host, host, rowsSeen, Probe(row.facts, row.library));
        EXPECT_EQ(media.ChooseMediaFile(row.path), row.accepted ? row.path : "");
        EXPECT_EQ(host.runner.Records().size(), row.box ? 1u : 0u);
        if (row.box) {
            EXPECT_EQ(host.runner.Records()[0].text, "Unsupported file format!");
        }
        if (row.accepted) {
            EXPECT_EQ(media.AudioFile(), row.audio);
            EXPECT_EQ(media.Duration(), row.duration);
        }
    }
}

// A typed path: a file that is not there is named so, before any other
// check; one that is there goes through the checks of its kind.
TEST(MediaPlaybackTest, ATypedPathMustNameAFileThatIsThere) {
    // Four bytes are enough, because the fake probe calls any file playable; only the path's
    // existence and name are under test.
    testsupport::TempDir dir;
    const std::string clip = dir.File("clip.mpg");
    std::ofstream(clip) << "mpeg";
    struct Row {
        const char* name;
        std::string path;
        std::string accepted;  // empty: refused
        const char* box;       // null: no box
    } rows[] = {
        {"there", clip, clip, nullptr},
        {"mistyped", dir.File("clip.mgp"), "", "The file does not exist. Please check its path."},
        {"a folder", dir.Path().string(), "", "The file does not exist. Please check its path."},
        {"empty", "", "", "The file does not exist. Please check its path."},
        {"m4t, silently", dir.File("x.m4t"), "", nullptr},
    };
    // A folder and an empty path both count as missing and get the same box text as a mistyped
    // name.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeFeatureHost host;
        FakeRows rowsSeen;
        pemuapp::MediaPlayback media(host, host, rowsSeen, Probe(Playable("1000")));
        EXPECT_EQ(media.ChooseTypedFile(row.path), row.accepted);
        // This is ASSERT rather than EXPECT, so Records()[0] is read only when exactly one box was
        // shown.
        ASSERT_EQ(host.runner.Records().size(), row.box ? 1u : 0u);
        if (row.box) {
            EXPECT_EQ(host.runner.Records()[0].text, row.box);
        }
    }
}

// A selection is accepted only from 1 to 4 checked receivers. 0 and 5 each show their own message,
// and a passing count shows none.
TEST(MediaPlaybackTest, OneToFourCheckedReceivers) {
    struct Row {
        int checked;
        bool ok;
        std::string text;
    } rows[] = {{0, false, "Please select one or more projector!"},
                {1, true, ""},
                {4, true, ""},
                {5, false, "Support up to 4 devices!!"}};
    for (const Row& row : rows) {
        FakeFeatureHost host;
        FakeRows rowsSeen;
        rowsSeen.checked = row.checked;
        pemuapp::MediaPlayback media(host, host, rowsSeen, Probe({}));
        EXPECT_EQ(media.CheckReceiverSelection(), row.ok);
        EXPECT_EQ(host.runner.Records().empty(), row.ok);
        if (!row.ok) {
            EXPECT_EQ(host.runner.Records()[0].text, row.text);
        }
    }
}

// With "0" the tick stays unarmed and with "100000" it arms. Either way the rows first stop image
// projection and then play the video.
TEST(MediaPlaybackTest, PlayArmsTheTickOnlyWithADuration) {
    for (const char* playTime : {"0", "100000"}) {
        SCOPED_TRACE(playTime);
        FakeFeatureHost host;
        StateClient client;
        host.client = &client;
        FakeRows rows;
        pemuapp::MediaPlayback media(host, host, rows, Probe(Playable(playTime)));
        ASSERT_EQ(media.ChooseMediaFile("/v/a.mpg"), "/v/a.mpg");
        EXPECT_TRUE(media.PlayMediaFile("/v/a.mpg"));
        EXPECT_EQ(media.TickArmed(), std::string(playTime) != "0");
        EXPECT_EQ(rows.calls, (std::vector<std::string>{"StopPlayImage", "PlayVideo /v/a.mpg"}));
    }
    // A General/Format of "MPEG Audio" makes the file audio, so play goes to PlayAudioFile. With
    // reached at 0 no receiver took it, so PlayMediaFile returns false and nothing counts as
    // playing.
    FakeFeatureHost host;
    FakeRows rows;
    rows.reached = 0;
    pemuapp::MediaPlayback media(host, host, rows, Probe({{"General/Format", "MPEG Audio"}}));
    media.ChooseMediaFile("/a/b.mp3");
    EXPECT_FALSE(media.PlayMediaFile("/a/b.mp3"));
    EXPECT_EQ(rows.calls.back(), "PlayAudio /a/b.mp3");
    EXPECT_FALSE(media.Playing());
}

// A file takes the screen's place: the session's projection is stopped by
// the session (its surroundings end with it), the other rows' by the rows.
TEST(MediaPlaybackTest, AFileStopsTheSessionsProjectionThroughTheSession) {
    // Only a projecting client has its projection stopped through the host; an idle one does not.
    // The rows stop image projection in both cases.
    for (const int status : {kVrxProjecting, kVrxIdle}) {
        SCOPED_TRACE(status);
        FakeFeatureHost host;
        StateClient client;
        client.status = status;
        host.client = &client;
        FakeRows rows;
        pemuapp::MediaPlayback media(host, host, rows, Probe(Playable("0")));
        ASSERT_EQ(media.ChooseMediaFile("/v/a.mpg"), "/v/a.mpg");
        EXPECT_TRUE(media.PlayMediaFile("/v/a.mpg"));
        EXPECT_EQ(host.projectionStops, status == kVrxProjecting ? 1 : 0);
        EXPECT_EQ(rows.calls, (std::vector<std::string>{"StopPlayImage", "PlayVideo /v/a.mpg"}));
    }
}

// A file of `playTime` milliseconds chosen and played on a session whose
// client plays media.
struct PlayingFile {
    // host, client and rows are declared before media, so they exist before media's constructor
    // takes them. host.client is set after that but before the file is chosen and played.
    explicit PlayingFile(const char* playTime)
        : media(host, host, rows, Probe(Playable(playTime))) {
        host.client = &client;
        media.ChooseMediaFile("/v/a.mpg");
        played = media.PlayMediaFile("/v/a.mpg");
    }
    FakeFeatureHost host;
    StateClient client;
    FakeRows rows;
    pemuapp::MediaPlayback media;
    bool played = false;
};

TEST(MediaPlaybackTest, KnobStaysWithinItsTrackAndSeeksInSeconds) {
    PlayingFile file("7000");
    FakeFeatureHost& host = file.host;
    StateClient& client = file.client;
    pemuapp::MediaPlayback& media = file.media;
    // With 7 s of file and 20 ticks, the knob reaches kSliderTickLimit and stays there, never
    // passing it.
    for (int i = 0; i < 20; ++i) {
        media.Tick();
        EXPECT_LE(media.GetSliderPosition(), pemuapp::kSliderTickLimit);
    }
    EXPECT_FLOAT_EQ(media.GetSliderPosition(), pemuapp::kSliderTickLimit);
    // A moved knob is clamped to 0..194, so 500 becomes 194 and -3 becomes 0.
    media.OnSliderMoved(500.0f);
    EXPECT_FLOAT_EQ(media.GetSliderPosition(), 194.0f);
    media.OnSliderMoved(-3.0f);
    EXPECT_FLOAT_EQ(media.GetSliderPosition(), 0.0f);
    // Once the client reports idle, the next tick disarms itself.
    client.status = kVrxIdle;  // the file ended
    media.Tick();
    EXPECT_FALSE(media.TickArmed());

    struct Row {
        const char* playTime;
        std::vector<std::string> seeks;
    } seekRows[] = {{"0", {}}, {"100000", {"Seek 50"}}, {"600000", {"Seek 300"}}};
    // 97 is half of 194, so the seek is half the duration in whole seconds: 100 s → 50 and 600 s →
    // 300. With no duration, no seek is sent.
    for (const Row& row : seekRows) {
        SCOPED_TRACE(row.playTime);
        FakeRows seen;
        pemuapp::MediaPlayback m(host, host, seen, Probe(Playable(row.playTime)));
        m.ChooseMediaFile("/v/a.mpg");
        m.SeekMediaFile(97.0f);
        EXPECT_EQ(seen.calls, row.seeks);
    }
}

// The knob let go while the file plays: the receivers play on from there,
// and so does the knob, a step every second; while paused it stays.
TEST(MediaPlaybackTest, TheKnobGoesOnFromWhereItWasLetGo) {
    for (const bool paused : {false, true}) {
        SCOPED_TRACE(paused ? "paused" : "playing");
        PlayingFile file("100000");
        ASSERT_TRUE(file.played);
        pemuapp::MediaPlayback& media = file.media;
        if (paused) {
            // TogglePauseMedia pauses, and the status is set to match, as the receiver would
            // report it.
            ASSERT_TRUE(media.TogglePauseMedia());
            file.client.status = kVrxMediaPaused;
        }
        // The knob is moved and then the seek sent, both at 97, half of 100 s, hence "Seek 50".
        // Afterwards the tick is armed only when not paused.
        media.OnSliderMoved(97.0f);
        media.SeekMediaFile(97.0f);
        EXPECT_EQ(file.rows.calls.back(), "Seek 50");
        EXPECT_EQ(media.TickArmed(), !paused);
        if (!paused) {
            media.Tick();
            media.Tick();
            // Each tick adds 194 / 100 = 1.94 steps for a 100-second file, so two ticks from 97
            // give 100.88.
            EXPECT_NEAR(media.GetSliderPosition(), 97.0f + 2 * 1.94f, 0.01f);
        }
    }
}

TEST(MediaProbeTest, RealLibraryReadsAFileFfmpegMade) {
    std::string why;
    // Create returns null with the reason in why when the library cannot be loaded; the test then
    // skips instead of failing.
    auto probe = pemuapp::MediaInfoProbe::Create(&why);
    if (!probe) {
        GTEST_SKIP() << "MediaInfo library not installed: " << why;
    }
    testsupport::TempDir dir;
    const std::string file = dir.File("clip.mpg");
    // This is the same kind of clip as the page test, cut by testsrc's and sine's own duration.
    // Here a failing ffmpeg skips the test rather than failing it.
    const std::string command =
        "ffmpeg -loglevel error -y -f lavfi -i testsrc=duration=3:size=160x120:rate=25 "
        "-f lavfi -i sine=duration=3 -c:v mpeg1video -c:a mp2 '" +
        file + "'";
    if (std::system(command.c_str()) != 0) {
        GTEST_SKIP() << "ffmpeg could not make the file";
    }
    ASSERT_TRUE(probe->Open(file));
    EXPECT_EQ(probe->Get(MediaStream::kGeneral, "Format"), "MPEG-PS");
    // The play time must come within 200 ms of the 3 s the clip was made with.
    EXPECT_NEAR(static_cast<double>(pemuapp::GetMediaPlayTime(*probe)), 3000.0, 200.0);
    EXPECT_FALSE(pemuapp::IsMediaEncrypted(*probe));
    EXPECT_FALSE(probe->Open(dir.File("missing.mpg")));

    // An AVI clip of a codec the receivers play (Xvid, with PCM sound)
    // passes the checks with whichever version of the library is installed.
    const std::string avi = dir.File("clip.avi");
    // -vtag XVID writes the four-character code that the CodecID rows above accept, in either case
    // of letters.
    const std::string makeAvi =
        "ffmpeg -loglevel error -y -f lavfi -i testsrc=duration=3:size=160x120:rate=25 "
        "-f lavfi -i sine=duration=3 -c:v mpeg4 -vtag XVID -c:a pcm_s16le '" +
        avi + "'";
    if (std::system(makeAvi.c_str()) != 0) {
        GTEST_SKIP() << "ffmpeg could not make the AVI file";
    }
    ASSERT_TRUE(probe->Open(avi));
    EXPECT_TRUE(pemuapp::IsVideoCodecSupported(*probe));
    EXPECT_TRUE(pemuapp::IsAudioCodecListSupported(*probe));
    EXPECT_NEAR(static_cast<double>(pemuapp::GetMediaPlayTime(*probe)), 3000.0, 200.0);
}

}  // namespace
