// g_resources: the search paths, the work and write folders, files,
// checksums, downloaded files and archives, and the self-update.
#include <mutex>
#include <set>
#include <unordered_map>

#include "base/log/logger.h"
#include "base/resources/resourcemanager.h"
#include "bindings/bind.h"
#include "bindings/registration.h"

namespace {
using Texts = std::unordered_map<std::string, std::string>;
// Once per operation and run, so a script calling it in a loop does not
// flood the log.
void notSupported(std::once_flag& once, std::string_view name)
{
    std::call_once(once, [name] { g_logger.warning("g_resources.{} is not supported", name); });
}

constexpr bool (ResourceManager::*WriteFileContents)(const std::string&, const std::string&) =
    &ResourceManager::writeFileContents;
} // namespace

namespace bindings {

void registerResources()
{
    constexpr std::string_view T = "g_resources";
    constexpr ResourceManager* R = &g_resources;
    g_lua.createGlobalTable(T);
    singleton<&ResourceManager::addSearchPath, R>(T, "addSearchPath");
    singleton<&ResourceManager::setupUserWriteDir, R>(T, "setupUserWriteDir");
    singleton<&ResourceManager::setWriteDir, R>(T, "setWriteDir");
    singleton<&ResourceManager::searchAndAddPackages, R>(T, "searchAndAddPackages");
    singleton<&ResourceManager::removeSearchPath, R>(T, "removeSearchPath");
    singleton<&ResourceManager::fileExists, R>(T, "fileExists");
    singleton<&ResourceManager::fileExistsInWorkDir, R>(T, "fileExistsInWorkDir");
    singleton<&ResourceManager::directoryExists, R>(T, "directoryExists");
    singleton<&ResourceManager::getRealDir, R>(T, "getRealDir");
    singleton<&ResourceManager::getWorkDir, R>(T, "getWorkDir");
    singleton<&ResourceManager::getUserDir, R>(T, "getUserDir");
    singleton<&ResourceManager::getWriteDir, R>(T, "getWriteDir");
    singleton<&ResourceManager::getSearchPaths, R>(T, "getSearchPaths");
    singleton<&ResourceManager::getRealPath, R>(T, "getRealPath");
    singleton<&ResourceManager::listDirectoryFiles, R>(T, "listDirectoryFiles");
    singleton<&ResourceManager::getDirectoryFiles, R>(T, "getDirectoryFiles");
    singleton<&ResourceManager::readFileContents, R>(T, "readFileContents");
    singleton<&ResourceManager::readFileContentsFromWorkDir, R>(T, "readFileContentsFromWorkDir");
    singleton<WriteFileContents, R>(T, "writeFileContents");
    singleton<&ResourceManager::guessFilePath, R>(T, "guessFilePath");
    singleton<&ResourceManager::isFileType, R>(T, "isFileType");
    singleton<&ResourceManager::getFileName, R>(T, "getFileName");
    singleton<&ResourceManager::getFileTime, R>(T, "getFileTime");
    singleton<&ResourceManager::makeDir, R>(T, "makeDir");
    singleton<&ResourceManager::deleteFile, R>(T, "deleteFile");
    singleton<&ResourceManager::resolvePath, R>(T, "resolvePath");
    singleton<&ResourceManager::fileChecksum, R>(T, "fileChecksum");
    singleton<&ResourceManager::fileSha256, R>(T, "fileSha256");
    singleton<&ResourceManager::fileSha256InWorkDir, R>(T, "fileSha256InWorkDir");
    singleton<&ResourceManager::writeDownloadedFile, R>(T, "writeDownloadedFile");
    singleton<&ResourceManager::writeDownloadedFileToWorkDir, R>(T, "writeDownloadedFileToWorkDir");
    singleton<&ResourceManager::extractDownloadedArchive, R>(T, "extractDownloadedArchive");
    singleton<&ResourceManager::extractDownloadedArchiveToWorkDir, R>(T, "extractDownloadedArchiveToWorkDir");
    singleton<&ResourceManager::extractDownloadedZip, R>(T, "extractDownloadedZip");
    singleton<&ResourceManager::writeFileContentsToWorkDir, R>(T, "writeFileContentsToWorkDir");
    singleton<&ResourceManager::filesChecksums, R>(T, "filesChecksums");
    singleton<&ResourceManager::selfChecksum, R>(T, "selfChecksum");
    // Equal texts in the table are one file.
    tableLambda(T, "updateFiles", [](const std::set<std::string>& files) {
        g_resources.updateFiles({files.begin(), files.end()});
    });
    singleton<&ResourceManager::updateExecutable, R>(T, "updateExecutable");
    // No archive format is built: the table is checked, the result empty.
    tableLambda(T, "createArchive", [](const Texts&) {
        static std::once_flag once;
        notSupported(once, "createArchive");
        return g_resources.createArchive();
    });
    tableLambda(T, "decompressArchive", [](const std::string& data) {
        static std::once_flag once;
        notSupported(once, "decompressArchive");
        return g_resources.decompressArchive(data);
    });
}

} // namespace bindings
