/*
 * Loads, edits and saves a settings document held as a tree of nodes that are looked up by key.
 * Edits stay in memory until save writes them, which getOrCreateNode does itself for a new
 * default. After a failed parse, load leaves a pending-backup mark, and save must put the
 * unreadable file aside before it may write.
 */
#include "markup/config.h"

#include <filesystem>
#include <system_error>

#include "base/log/logger.h"
#include "base/resources/resourcemanager.h"
#include "markup/qvmlparser.h"

Config::Config() : m_document(QVMLDocument::create()) {}

bool Config::load(const std::string& file)
{
    // Set before the checks, so save has a name to write to even if the file does not exist yet.
    m_fileName = file;
    if (!g_resources.fileExists(file))
        return false;
    try {
        // If parsing throws, the assignment does not happen and the earlier document stays in use.
        m_document = QVMLDocument::parse(file);
        m_backupPending = false;
        m_unreadableContents.reset();
        return true;
    } catch (const stdext::exception& e) {
        g_logger.error("Unable to parse configuration file '{}': {}", file, e.what());
        m_backupPending = true;
        try {
            // Held in memory because the file may lie outside the write directory, where it is not
            // renamed; keepUnreadableFile then writes these contents as a copy.
            m_unreadableContents = g_resources.readFileContents(file);
        } catch (const stdext::exception&) {
            m_unreadableContents.reset();
        }
        return false;
    }
}

bool Config::unload()
{
    if (!isLoaded())
        return false;
    m_document.reset();
    m_fileName.clear();
    m_backupPending = false;
    m_unreadableContents.reset();
    return true;
}

// Moves the file that failed to parse aside (or, when it is not in the write
// directory, writes a copy of it) so that saving never destroys it.
bool Config::keepUnreadableFile()
{
    const std::string backup = m_fileName + ".bak";
    const std::string writeDir = g_resources.getWriteDir();
    if (!writeDir.empty()) {
        const std::string relative = writeDirRelative(m_fileName);
        const std::filesystem::path original = std::filesystem::path(writeDir) / relative;
        std::error_code ec;
        if (!relative.empty() && std::filesystem::is_regular_file(original, ec)) {
            // A file "a/b.cfg" becomes "a/b.cfg.bak" beside it. Errors land in ec instead of being
            // thrown, and a failed rename falls through to the copy below.
            std::filesystem::rename(original, std::filesystem::path(writeDir) / (relative + ".bak"), ec);
            if (!ec) {
                g_logger.warning("Kept the unreadable configuration file '{}' as '{}'", m_fileName, backup);
                return true;
            }
        }
    }
    if (m_unreadableContents && g_resources.writeFileContents(backup, *m_unreadableContents)) {
        g_logger.warning("Kept the unreadable configuration file '{}' as '{}'", m_fileName, backup);
        return true;
    }
    g_logger.error("Unable to keep the unreadable configuration file '{}': not saving over it", m_fileName);
    return false;
}

bool Config::save()
{
    if (m_fileName.empty() || !m_document)
        return false;
    if (m_backupPending) {
        // On failure the mark stays set, so nothing is overwritten and the next save tries again.
        if (!keepUnreadableFile())
            return false;
        m_backupPending = false;
        m_unreadableContents.reset();
    }
    return m_document->save(m_fileName);
}

void Config::clear()
{
    if (m_document)
        m_document->clearChildren();
}

void Config::setValue(const std::string& key, const std::string& value)
{
    if (!m_document)
        return;
    // An empty value is not stored but deletes the key; getValue answers with an empty string for
    // a missing key, so readers see the same result.
    if (value.empty()) {
        remove(key);
        return;
    }
    m_document->addChild(QVMLNode::create(key, value));
}

void Config::setList(const std::string& key, const std::vector<std::string>& list)
{
    if (!m_document)
        return;
    // Removed before the empty check, so setting an empty list deletes the key.
    remove(key);
    if (list.empty())
        return;
    const QVMLNodePtr node = QVMLNode::create(key, true);
    for (const std::string& item : list)
        node->writeItem(item);
    m_document->addChild(node);
}

std::string Config::getValue(const std::string& key)
{
    const QVMLNodePtr child = getNode(key);
    return child ? child->value<std::string>() : std::string();
}

std::vector<std::string> Config::getList(const std::string& key)
{
    std::vector<std::string> list;
    if (const QVMLNodePtr child = getNode(key))
        for (const QVMLNodePtr& item : child->children())
            list.push_back(item->value<std::string>());
    return list;
}

bool Config::exists(const std::string& key)
{
    return getNode(key) != nullptr;
}

void Config::remove(const std::string& key)
{
    if (const QVMLNodePtr child = getNode(key))
        m_document->removeChild(child);
}

void Config::setNode(const std::string& key, const QVMLNodePtr& node)
{
    // A null node therefore just deletes the key, because mergeNode ignores it.
    remove(key);
    mergeNode(key, node);
}

void Config::mergeNode(const std::string& key, const QVMLNodePtr& node)
{
    if (!m_document || !node)
        return;
    // Retagging a clone leaves the caller's node with its own tag.
    const QVMLNodePtr copy = node->clone();
    copy->setTag(key);
    copy->setUnique(true);
    m_document->addChild(copy);
}

QVMLNodePtr Config::getNode(const std::string& key)
{
    return m_document ? m_document->findChild(key) : nullptr;
}

int Config::getNodeSize(const std::string& key)
{
    const QVMLNodePtr child = getNode(key);
    return child ? child->size() : 0;
}

QVMLNodePtr Config::getOrCreateNode(const std::string& key, const QVMLNodePtr& defaultNode)
{
    QVMLNodePtr node = getNode(key);
    if (!node && defaultNode && m_document) {
        // A new default is written to disk at once, along with other unsaved edits; without a
        // default nothing is stored and the result is null.
        setNode(key, defaultNode);
        save();
        return defaultNode;
    }
    return node;
}
