#include "app/features/thumbnail_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "app/receiver/safe_base_name.h"
#include "platform/draw/bmp_codec.h"
#include "platform/draw/jpeg_decoder.h"
#include "platform/log.h"
#include "platform/text_file.h"
#include "platform/user_folders.h"

namespace pemuapp {
namespace {

constexpr const char* kThumbnailStoreArea = "thumbnail";

}  // namespace

ThumbnailStore::ThumbnailStore(std::string folder) : m_folder(std::move(folder)) {}

std::string ThumbnailStore::DefaultFolder() {
    const std::string base = platform::UserFolder(platform::UserFolderKind::kCache);
    return base.empty() ? std::string() : base + "/" + kThumbnailFolderName;
}

std::string ThumbnailBmpPath(const std::string& folder, const std::string& name) {
    const std::string safe = SafeBaseName(name);
    if (safe.empty() || folder.empty()) {
        return {};
    }
    return folder + "/" + safe + ".bmp";
}

std::string ThumbnailStore::BmpPath(const std::string& name) const {
    return ThumbnailBmpPath(m_folder, name);
}

bool ThumbnailStore::Fetch(const std::string& url, const std::string& name, std::string* error) {
    const auto fail = [&](std::string why) {
        platform::Log(platform::LogLevel::kWarning, kThumbnailStoreArea, "no thumbnail: %s",
                      why.c_str());
        if (error) {
            *error = std::move(why);
        }
        return false;
    };
    const std::string path = BmpPath(name);
    if (path.empty()) {
        return fail("the name has no file name");
    }
    const HttpResult got = m_fetch ? m_fetch(url, m_limits) : HttpGet(url, m_limits);
    if (!got.ok) {
        return fail(got.error);
    }
    std::string reason;
    const auto image = platform::DecodeJpegWithin(
        std::span(reinterpret_cast<const uint8_t*>(got.body.data()), got.body.size()),
        kThumbnailWidth, kThumbnailHeight, &reason);
    if (!image) {
        return fail("not a JPEG picture: " + reason);
    }
    std::vector<uint8_t> bmp;
    platform::EncodeBmp(image->Pixels(), platform::BmpLayout{}, &bmp);
    std::string folderError;
    if (!platform::MakeFolders(m_folder, 0700, &folderError)) {
        return fail(folderError);
    }
    std::string writeError;
    if (platform::ReplaceFileAtomically(
            path, std::string_view(reinterpret_cast<const char*>(bmp.data()), bmp.size()), 0600,
            &writeError) < 0) {
        return fail("the picture could not be written: " + writeError);
    }
    return true;
}

void ThumbnailStore::KeepOnly(const std::vector<std::string>& names) {
    std::set<std::string> keep;
    for (const std::string& name : names) {
        const std::string path = BmpPath(name);
        if (!path.empty()) {
            keep.insert(path.substr(m_folder.size() + 1));
        }
    }
    // What a write killed on its way left behind.
    platform::RemoveLeftTempFiles(m_folder);
    DIR* dir = ::opendir(m_folder.c_str());
    if (!dir) {
        return;
    }
    const int fd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string file = entry->d_name;
        const bool bmp = file.size() > 4 && file.compare(file.size() - 4, 4, ".bmp") == 0;
        struct stat st {};
        if (!bmp || keep.count(file) != 0 ||
            ::fstatat(fd, file.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode)) {
            continue;
        }
        ::unlinkat(fd, file.c_str(), 0);
    }
    ::closedir(dir);
}

}  // namespace pemuapp
