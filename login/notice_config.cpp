#include "login/notice_config.h"

NoticeConfig& NoticeConfig::Instance() {
    static NoticeConfig* instance = new NoticeConfig();
    return *instance;
}

void NoticeConfig::CloseNoticeUI() {}
