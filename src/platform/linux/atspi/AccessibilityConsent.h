#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPointer>

#include <functional>


// Asks the user whether Vellum may turn on the desktop's accessibility service. Answers
// later, through the callback, never by blocking the caller.
class AccessibilityConsent {
public:
    virtual ~AccessibilityConsent() = default;
    virtual void ask(std::function<void(bool consented)> answer) = 0;
};

// The question as a small window of Vellum's own, like the permission prompt other
// desktops show: why Vellum needs the service and what turning it on does. While it is
// open, asking again brings it forward instead of opening another; the first question's
// answer is the one given.
class ConsentDialog final : public QObject, public AccessibilityConsent {
    Q_OBJECT
public:
    ConsentDialog();
    ~ConsentDialog() override;

    void ask(std::function<void(bool consented)> answer) override;

    // The window while it is open (tests press its buttons).
    QMessageBox* window() const { return m_window; }

private:
    QPointer<QMessageBox> m_window;
};
