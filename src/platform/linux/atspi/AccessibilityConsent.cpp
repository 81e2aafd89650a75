#include "AccessibilityConsent.h"

#include <QMessageBox>
#include <QPushButton>

ConsentDialog::ConsentDialog() = default;

ConsentDialog::~ConsentDialog()
{
    delete m_window.data();
}

void ConsentDialog::ask(std::function<void(bool consented)> answer)
{
    if (m_window) {
        m_window->raise();
        m_window->activateWindow();
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Question, tr("Enable Background Controls"),
        tr("Vellum can control TIDAL while another app is playing by pressing the items of "
           "TIDAL's Playback menu for you."),
        QMessageBox::NoButton);
    box->setInformativeText(
        tr("This needs the desktop's accessibility service, which is turned on for your whole session. "
           "Apps started before may need a restart to take part."));
    QPushButton* turnOn = box->addButton(tr("Turn On"), QMessageBox::AcceptRole);
    box->addButton(tr("Not Now"), QMessageBox::RejectRole);
    box->setDefaultButton(turnOn);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    connect(box, &QMessageBox::finished, this, [this, box, turnOn, answer = std::move(answer)] {
        m_window = nullptr;  // closing; the next question opens a new window
        answer(box->clickedButton() == turnOn);
    });
    m_window = box;
    box->open();
}
