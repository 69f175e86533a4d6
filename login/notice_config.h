#pragma once
// Server notices.
class NoticeConfig {
public:
    static NoticeConfig& Instance();
    void CloseNoticeUI();
};
