#include "backup/folderchain.h"

#include "app/zlv12dlg.h"

// Placeholder: replaced by the folder creation work.
int IsLeadByte(unsigned char) { return 0; }
const char* FindCharDbcs(const char*, char) { return nullptr; }
void CMonitorDlg::CreateFolderChain(const std::string&) {}
