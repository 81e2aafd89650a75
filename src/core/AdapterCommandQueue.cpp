#include "AdapterCommandQueue.h"

#include <algorithm>

void AdapterCommandQueue::add(Kind kind, QStringList arguments)
{
    const auto same = std::find_if(m_waiting.begin(), m_waiting.end(), [&](const Waiting& w) { return w.kind == kind; });
    if (same == m_waiting.end())
        m_waiting.push_back({kind, std::move(arguments)});
    else if (!kind)
        same->arguments = std::move(arguments);  // the latest position
}

std::optional<QStringList> AdapterCommandQueue::startNext()
{
    if (m_running || m_waiting.empty())
        return std::nullopt;
    QStringList arguments = std::move(m_waiting.front().arguments);
    m_waiting.erase(m_waiting.begin());
    m_running = true;
    return arguments;
}

void AdapterCommandQueue::ended()
{
    m_running = false;
}

void AdapterCommandQueue::clear()
{
    m_waiting.clear();
}
