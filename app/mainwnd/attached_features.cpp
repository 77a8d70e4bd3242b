#include "app/mainwnd/attached_features.h"

#include "app/mainwnd/main_dlg.h"
#include "app/mainwnd/main_window.h"

namespace pemuapp {

AttachedFeatures::AttachedFeatures(platform::WindowManager& wm, CQKinMainDlg& engine,
                                   MainWindow& page, FeatureOptions options)
    : m_engine(engine),
      m_page(page),
      m_host(wm, engine, page),
      m_features(m_host, engine.Session(), std::move(options)) {
    // The page hears of the session before the features.
    m_page.Attach(engine, m_features);
    m_following.emplace(engine.Session(), m_features);
    engine.Session().SetSharing(&m_features);
    m_engine.AttachFeatures(m_features);
}

AttachedFeatures::~AttachedFeatures() {
    m_engine.Session().SetSharing(nullptr);
    m_engine.DetachFeatures();
    m_page.Detach();
}

}  // namespace pemuapp
