#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class AppDelegate;

// A run that shows what Vellum looks like and ends: once the player shows a track with
// its cover (or after a while without one), the panel opens as a click on the status
// button would open it, and the panel, the status button where its place on the screen is
// known, and the Preferences window are saved as PNG files in a directory. Their paths go
// to standard output, one per line; the application then quits, with 1 when nothing could
// be saved.
class ScreenshotRun : public QObject {
    Q_OBJECT

public:
    ScreenshotRun(AppDelegate& delegate, QString directory, QObject* parent = nullptr);

    // Starts waiting; call after the delegate's start-up sequence.
    void start();

private:
    void shootWhenReady();
    void shoot();
    bool save(const QPixmap& pixmap, const QString& name);

    AppDelegate& m_delegate;
    QString m_directory;
    QTimer m_deadline;
    bool m_done = false;
};
