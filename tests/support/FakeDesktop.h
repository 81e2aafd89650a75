#pragma once

// In-memory desktop services for unit tests of the logic above them: an accessibility
// tree built by hand that records every call, and a workspace with a fixed answer.

#include "Accessibility.h"
#include "Workspace.h"

#include <QThread>

#include <map>
#include <mutex>
#include <set>
#include <vector>

// What the fake elements were asked, from whichever threads walked them.
class AccessibilityLog {
public:
    void recordPress(const QString& element, const QString& action)
    {
        std::lock_guard lock(m_mutex);
        m_presses.push_back(element + u':' + action);
        m_threads.insert(QThread::currentThread());
    }
    void recordRead()
    {
        std::lock_guard lock(m_mutex);
        m_threads.insert(QThread::currentThread());
    }
    std::vector<QString> presses() const
    {
        std::lock_guard lock(m_mutex);
        return m_presses;
    }
    std::set<QThread*> threads() const
    {
        std::lock_guard lock(m_mutex);
        return m_threads;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<QString> m_presses;  // "element name:action"
    std::set<QThread*> m_threads;
};

class FakeElement final : public Accessibility::Element {
public:
    FakeElement(QString name, std::shared_ptr<AccessibilityLog> log)
        : m_name(std::move(name))
        , m_log(std::move(log))
    {
    }

    // Attributes answer what was set; any other is unsupported.
    void set(const QString& attribute, Accessibility::AttributeCopy copy) { m_attributes[attribute] = std::move(copy); }
    void set(const QString& attribute, Accessibility::Value value)
    {
        set(attribute, Accessibility::AttributeCopy{.value = std::move(value)});
    }

    Accessibility::AttributeCopy copyAttribute(const QString& name) const override
    {
        m_log->recordRead();
        const auto found = m_attributes.find(name);
        if (found == m_attributes.end())
            return {.error = Accessibility::Error::attributeUnsupported};
        return found->second;
    }

    Accessibility::Error performAction(const QString& action) override
    {
        m_log->recordPress(m_name, action);
        return Accessibility::Error::success;
    }

private:
    const QString m_name;
    std::shared_ptr<AccessibilityLog> m_log;
    std::map<QString, Accessibility::AttributeCopy> m_attributes;
};

// Builds trees of fake elements that share one log.
class FakeTree {
public:
    std::shared_ptr<AccessibilityLog> log = std::make_shared<AccessibilityLog>();

    std::shared_ptr<FakeElement> element(const QString& name) { return std::make_shared<FakeElement>(name, log); }

    // An element titled `title`, named after it in the log.
    std::shared_ptr<FakeElement> titled(const QString& title, Accessibility::Value::List children = {})
    {
        auto made = element(title);
        made->set(QStringLiteral("AXTitle"), Accessibility::Value{title});
        made->set(QStringLiteral("AXChildren"), Accessibility::Value{std::move(children)});
        return made;
    }

    // A menu (untitled) holding `items`.
    std::shared_ptr<FakeElement> menu(Accessibility::Value::List items)
    {
        auto made = element(QStringLiteral("menu"));
        made->set(QStringLiteral("AXChildren"), Accessibility::Value{std::move(items)});
        return made;
    }

    // An application whose "AXMenuBar" holds a menu bar with `topLevelItems`.
    std::shared_ptr<FakeElement> application(Accessibility::Value::List topLevelItems)
    {
        auto bar = element(QStringLiteral("menu bar"));
        bar->set(QStringLiteral("AXChildren"), Accessibility::Value{std::move(topLevelItems)});
        auto app = element(QStringLiteral("application"));
        app->set(QStringLiteral("AXMenuBar"), value(bar));
        return app;
    }

    static Accessibility::Value value(const std::shared_ptr<FakeElement>& element)
    {
        return Accessibility::Value{Accessibility::ElementRef(element)};
    }
};

class FakeAccessibility final : public Accessibility {
public:
    bool trusted = false;
    std::map<int, ElementRef> applications;  // by process id; read-only while walks run

    bool isProcessTrusted() const override { return trusted; }
    bool promptForTrust() override
    {
        ++prompts;
        return trusted;
    }
    ElementRef applicationElement(int processIdentifier) override
    {
        std::lock_guard lock(m_mutex);
        requestedProcesses.push_back(processIdentifier);
        const auto found = applications.find(processIdentifier);
        return found == applications.end() ? nullptr : found->second;
    }

    int prompts = 0;  // main thread only
    std::vector<int> requestedProcesses;

private:
    std::mutex m_mutex;
};

class FakeWorkspace final : public Workspace {
public:
    std::map<QString, QList<RunningApplication>> running;
    std::map<QString, QString> locations;
    QStringList openedApplications;
    QStringList openedPaths;

    QList<RunningApplication> runningApplications(const QString& bundleIdentifier) const override
    {
        const auto found = running.find(bundleIdentifier);
        return found == running.end() ? QList<RunningApplication>{} : found->second;
    }
    std::optional<QString> applicationLocation(const QString& bundleIdentifier) const override
    {
        const auto found = locations.find(bundleIdentifier);
        return found == locations.end() ? std::nullopt : std::optional(found->second);
    }
    void openApplication(const QString& location) override { openedApplications << location; }
    void openPath(const QString& path) override { openedPaths << path; }
};
