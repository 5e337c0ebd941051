#pragma once

#include <QString>

namespace ui {

// What the skin's controls ask of the controller.
class IuApplication {
public:
    virtual ~IuApplication() = default;
    virtual void StartGame() = 0;
    virtual void CloseApp() = 0;
    virtual void ShowNewAccount() = 0;
    virtual int ShowChangePassword() = 0;
    virtual int ShowGetBackPassword() = 0;
    virtual void OpenURL(const QString& url) = 0;
    virtual void ShowSettings() = 0;
    virtual void OpenDownload() = 0;
    virtual void DropResolutionList() = 0;
    virtual void ShowPhoneRegister() = 0;
    virtual void SetLoginPasswd() = 0;
    virtual void LoginQueryQQandWXUrl(int kind) = 0;
    virtual void Start360() = 0;
};

// The interface the controller registered, or null; one per process.
IuApplication* application();
void setApplication(IuApplication* application);

} // namespace ui
