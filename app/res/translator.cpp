/*
 * Translates interface texts with gettext, keeping one process-wide State behind Shared() that
 * holds the binding, the chosen language and the listeners. BindCatalogs must succeed before
 * Translate looks anything up; until then, texts come back unchanged. SelectLanguage sets LANGUAGE
 * and bumps gettext's catalog counter and the generation. It then calls each listener registered
 * through OnLanguageChanged. A listener's Subscription erases its entry when reset or destroyed,
 * and only the listener map is locked.
 */
#include "app/res/translator.h"

#include <libintl.h>

#include <clocale>
#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

#include "app/res/string_table.h"
#include "platform/wide_text.h"

// gettext keeps the translations it found; this counter of the C library, as
// the gettext manual says, tells it that the language has changed.
extern "C" int _nl_msg_cat_cntr;

namespace appres {
namespace {

struct State {
    std::mutex lock;  // guards the listeners; the rest is UI-thread state
    bool bound = false;
    std::string folder;
    std::string code;
    // A generation of 0 means no language has been selected yet. This lets the first
    // SelectLanguage through even when the code is unchanged.
    uint64_t generation = 0;
    // Ids start at 1 because a Subscription with id 0 owns nothing.
    uint64_t nextId = 1;
    std::map<uint64_t, std::function<void()>> listeners;
};

State& Shared() {
    static State state;
    return state;
}

}  // namespace

bool Translator::BindCatalogs(const std::string& folder) {
    State& s = Shared();
    if (folder.empty()) {
        return false;
    }
    // LANGUAGE is honoured only when the messages locale is not plain "C".
    if (!std::setlocale(LC_ALL, "C.UTF-8")) {
        return false;
    }
    if (!bindtextdomain(kDomain, folder.c_str()) || !bind_textdomain_codeset(kDomain, "UTF-8") ||
        !textdomain(kDomain)) {
        return false;
    }
    s.bound = true;
    s.folder = folder;
    return true;
}

bool Translator::IsBound() {
    return Shared().bound;
}

std::string Translator::CatalogFolder() {
    return Shared().folder;
}

void Translator::SelectLanguage(const std::string& code) {
    State& s = Shared();
    if (code == s.code && s.generation != 0) {
        return;
    }
    s.code = code;
    if (code.empty()) {
        ::unsetenv("LANGUAGE");
    } else {
        ::setenv("LANGUAGE", code.c_str(), 1);
    }
    // The counter is bumped before listeners run, so texts they re-read come from the new catalog.
    ++_nl_msg_cat_cntr;
    ++s.generation;
    // Ids are copied under the lock, and each listener runs outside it. A listener can therefore
    // subscribe, or reset any subscription, without deadlocking on the lock.
    std::vector<uint64_t> ids;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        for (const auto& [id, listener] : s.listeners) {
            ids.push_back(id);
        }
    }
    for (uint64_t id : ids) {
        std::function<void()> listener;
        {
            std::lock_guard<std::mutex> guard(s.lock);
            auto it = s.listeners.find(id);
            if (it == s.listeners.end()) {
                continue;  // removed by an earlier listener
            }
            // Copying the callable keeps it alive even if the call resets its own Subscription.
            listener = it->second;
        }
        listener();
    }
}

std::string Translator::LanguageCode() {
    return Shared().code;
}

uint64_t Translator::LanguageGeneration() {
    return Shared().generation;
}

std::string Translator::Translate(std::string_view text) {
    if (text.empty() || !Shared().bound) {
        return std::string(text);
    }
    // dgettext needs a NUL-terminated key, which a string_view does not promise.
    const std::string key(text);
    return dgettext(kDomain, key.c_str());
}

std::wstring Translator::Translate(std::wstring_view text) {
    if (text.empty() || !Shared().bound) {
        return std::wstring(text);
    }
    // Lookups go through UTF-8 because the domain is bound with UTF-8 output.
    return platform::Utf8ToWide(Translate(platform::WideToUtf8(text)));
}

std::string Translator::LoadString(uint32_t id) {
    return Translate(StringTable::Find(id));
}

std::wstring Translator::LoadStringW(uint32_t id) {
    return platform::Utf8ToWide(LoadString(id));
}

Translator::Subscription& Translator::Subscription::operator=(Subscription&& other) noexcept {
    if (this != &other) {
        // The listener this object held is dropped before it takes over the other's id.
        Reset();
        m_id = other.m_id;
        other.m_id = 0;
    }
    return *this;
}

void Translator::Subscription::Reset() {
    if (m_id != 0) {
        State& s = Shared();
        std::lock_guard<std::mutex> guard(s.lock);
        s.listeners.erase(m_id);
        m_id = 0;
    }
}

Translator::Subscription Translator::OnLanguageChanged(std::function<void()> listener) {
    State& s = Shared();
    std::lock_guard<std::mutex> guard(s.lock);
    const uint64_t id = s.nextId++;
    s.listeners.emplace(id, std::move(listener));
    return Subscription(id);
}

void Translator::ResetForTest() {
    State& s = Shared();
    {
        std::lock_guard<std::mutex> guard(s.lock);
        s.listeners.clear();
    }
    s.bound = false;
    s.folder.clear();
    s.code.clear();
    s.generation = 0;
    ::unsetenv("LANGUAGE");
    // The catalog counter is bumped so that gettext looks translations up again after the reset.
    ++_nl_msg_cat_cntr;
}

}  // namespace appres
