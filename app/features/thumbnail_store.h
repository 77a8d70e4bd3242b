// ThumbnailStore: the conference participants' thumbnail pictures, fetched
// from the address the receiver names and kept as BMP files in the cache
// folder ($XDG_CACHE_HOME/Pemu Quorvane Sender/thumbnails, mode 0700).
//
// A file is named by the participant's name through SafeBaseName, so no
// name a receiver sends can reach outside the folder; a name with no safe
// form has no thumbnail. Only a whole JPEG (http or https, 10 s, 2 MiB) that
// decodes is converted; the BMP is written to a temporary file and renamed,
// so a reader never sees half a picture and a failed fetch leaves no file.
// Pictures are decoded at the size a tile shows, kThumbnailWidth x
// kThumbnailHeight at most, their aspect kept (the header is read first and
// the decoder scales down: a huge picture is never decoded whole; one whose
// decode would take too much memory is refused), and only the current
// conference's thumbnails are kept.
//
// THREADING: any thread; one Fetch at a time per file name is the
// caller's business (the thumbnail worker runs the jobs one by one).
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/features/http_get.h"

namespace pemuapp {

inline constexpr const char* kThumbnailFolderName = "Pemu Quorvane Sender/thumbnails";

// "<folder>/<safe name>.bmp": where the thumbnail of the participant `name`
// is kept, and where the tiles look for it; empty when the name has no safe
// form or there is no folder.
std::string ThumbnailBmpPath(const std::string& folder, const std::string& name);

// The picture of a tile (its image in the main window's layout): no
// thumbnail is kept larger.
inline constexpr int kThumbnailWidth = 212;
inline constexpr int kThumbnailHeight = 120;

class ThumbnailStore {
public:
    // `folder`: where the BMP files go (made on first use, mode 0700).
    explicit ThumbnailStore(std::string folder);
    // The cache folder of the user; empty when no home folder is known.
    static std::string DefaultFolder();

    // "<folder>/<safe name>.bmp"; empty when the name has no safe form.
    std::string BmpPath(const std::string& name) const;
    // Fetches `url` and writes the BMP of `name`; false (logged) when
    // nothing was written.
    bool Fetch(const std::string& url, const std::string& name, std::string* error = nullptr);
    // Deletes the thumbnails of everyone but `names` (the current
    // conference's participants), and the temporary files of writes that
    // were killed.
    void KeepOnly(const std::vector<std::string>& names);

    const std::string& Folder() const { return m_folder; }
    void SetLimitsForTest(const HttpLimits& limits) { m_limits = limits; }
    // How a picture is fetched: HttpGet, unless a test serves it itself.
    using PictureFetch = std::function<HttpResult(const std::string& url, const HttpLimits&)>;
    void SetFetchForTest(PictureFetch fetch) { m_fetch = std::move(fetch); }

private:
    std::string m_folder;
    HttpLimits m_limits{5000, 10000, 2 * 1024 * 1024};
    PictureFetch m_fetch;  // empty: HttpGet
};

}  // namespace pemuapp
