#pragma once

#include <memory>

#include "platform/drivefiles.h"

namespace platform {

// The entries of one folder of a drive, taken when the search started, in the
// form of the session that made it (the FAT engine's, or a mounted file
// system's). A search remembers its session weakly, so a closed session is
// never mistaken for a new one, and the entry it reported last can be copied
// or deleted without looking its path up again.
class DriveSearch {
  public:
    explicit DriveSearch(std::weak_ptr<const void> session) : m_session(std::move(session)) {}
    virtual ~DriveSearch() = default;
    DriveSearch(const DriveSearch&) = delete;
    DriveSearch& operator=(const DriveSearch&) = delete;

    virtual bool Next(FindData& found) = 0;

  protected:
    // Made in `session`, which is still open.
    bool MadeIn(const std::shared_ptr<const void>& session) const {
        return session && m_session.lock() == session;
    }

  private:
    std::weak_ptr<const void> m_session;
};

}  // namespace platform
