#pragma once
// One settings file: a QVML document of keys (the tags of the root's children)
// holding values, lists and whole sub-trees.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/core/luaobject.h"
#include "markup/qvml.h"

class Config;
using ConfigPtr = std::shared_ptr<Config>;

class Config : public LuaObject
{
public:
    Config();

    // Sets the file name, then reads it; false (and the old document kept) when
    // the file is missing or cannot be parsed.
    bool load(const std::string& file);
    // Drops the document; false when nothing was loaded.
    bool unload();
    bool save();
    void clear();

    void setValue(const std::string& key, const std::string& value);
    void setList(const std::string& key, const std::vector<std::string>& list);
    std::string getValue(const std::string& key);
    std::vector<std::string> getList(const std::string& key);
    bool exists(const std::string& key);
    void remove(const std::string& key);
    void setNode(const std::string& key, const QVMLNodePtr& node);
    void mergeNode(const std::string& key, const QVMLNodePtr& node);
    QVMLNodePtr getNode(const std::string& key);
    int getNodeSize(const std::string& key);
    QVMLNodePtr getOrCreateNode(const std::string& key, const QVMLNodePtr& defaultNode);

    const std::string& getFileName() const { return m_fileName; }
    bool isLoaded() const { return !m_fileName.empty() && m_document; }
    const QVMLDocumentPtr& getDocument() const { return m_document; }

private:
    bool keepUnreadableFile();

    std::string m_fileName;
    QVMLDocumentPtr m_document;
    // The file named by m_fileName could not be parsed: it is kept as
    // "<name>.bak" before anything is written over it.
    bool m_backupPending = false;
    std::optional<std::string> m_unreadableContents;
};
