/*
 * Downloads one http or https address into memory with libcurl, within byte and time limits and
 * with an optional abort flag. HttpGet rejects other schemes, then sets up a handle. Its write
 * callback appends to the result body through a Transfer record, and its progress callback polls
 * the abort flag. Any curl failure, or a status other than 200, leaves an error text and an empty
 * body. Only a complete 200 answer sets ok.
 */
#include "app/features/http_get.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace pemuapp {
namespace {

// Both callbacks share this record through their user pointer. tooLarge lets HttpGet tell a size
// stop apart from other write failures once curl_easy_perform returns.
struct Transfer {
    std::string* body;
    size_t maxBytes;
    bool tooLarge = false;
    const std::atomic<bool>* abort;
};

size_t WriteChunk(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    // body never grows past maxBytes, so the subtraction is the room that is left. With maxBytes
    // 1000 and 900 bytes stored, a 200-byte chunk exceeds the 100 left and stops the transfer.
    if (n > t->maxBytes - t->body->size()) {
        t->tooLarge = true;
        return 0;  // ends the transfer as failed
    }
    t->body->append(data, n);
    return n;
}

int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    // A nonzero return makes curl abort the transfer. A null abort pointer never stops it.
    return (t->abort && t->abort->load()) ? 1 : 0;
}

void GlobalInit() {
    static std::once_flag once;
    // call_once runs curl_global_init a single time, however many threads call HttpGet.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_ALL); });
}

}  // namespace

HttpResult HttpGet(const std::string& url, const HttpLimits& limits,
                   const std::atomic<bool>* abort) {
    HttpResult result;
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) {
        result.error = "not an http or https address";
        return result;
    }
    GlobalInit();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) {
        result.error = "curl_easy_init failed";
        return result;
    }
    Transfer transfer{&result.body, limits.maxBytes, false, abort};
    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 3L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, limits.connectMs);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, limits.totalMs);
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
    curl_easy_setopt(h, CURLOPT_USERAGENT, "libcurl-agent/1.0");
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, WriteChunk);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, Progress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
    // curl calls the progress callback only while NOPROGRESS is off, so without this line the
    // abort flag would never be checked.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    const CURLcode code = curl_easy_perform(h);
    // The status is read even after a failed transfer, so the result can carry the last response
    // code alongside the error.
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &result.status);
    if (code != CURLE_OK) {
        // Too large by the announced length (curl's own check) or by the
        // bytes that came: one reason either way.
        const bool tooLarge = transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED;
        result.error = tooLarge ? "answer larger than allowed" : curl_easy_strerror(code);
        result.body.clear();
        return result;
    }
    if (result.status != 200) {
        result.error = "HTTP status " + std::to_string(result.status);
        result.body.clear();
        return result;
    }
    result.ok = true;
    return result;
}

}  // namespace pemuapp
