#include "framework/notifyicon.h"

// Placeholder: replaced by the notification-area work.
struct NotifyIcon::State {};
NotifyIcon::NotifyIcon() = default;
NotifyIcon::~NotifyIcon() = default;
BOOL NotifyIcon::Add(int, const std::string&) { return TRUE; }
BOOL NotifyIcon::SetTip(const std::string&) { return TRUE; }
BOOL NotifyIcon::SetCallback(std::function<void(UINT)>) { return TRUE; }
BOOL NotifyIcon::ShowBalloon(const std::string&, const std::string&, UINT, DWORD) { return TRUE; }
BOOL NotifyIcon::Remove() { return TRUE; }
bool NotifyIcon::IsAdded() const { return false; }
std::string NotifyIcon::Tip() const { return {}; }
