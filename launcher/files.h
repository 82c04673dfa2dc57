// File operations of the update steps. Everything the launcher writes is created
// fresh: a name that already exists (a file, or a link someone planted) is removed
// first and never opened, so no write goes through it to somewhere else.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

// True when the file could be opened and read whole into out. A file longer than
// maxBytes is not read (false, out unchanged).
bool readWholeFile(const std::filesystem::path& path, std::string& out, size_t maxBytes = SIZE_MAX);

// fsync of a folder, so that a rename inside it is durable.
void syncFolder(const std::filesystem::path& folder);

// Creates the folders of path, each missing one with mode 0700 (the launcher's
// private tree).
void createPrivateFolders(const std::filesystem::path& path);

// Writes all bytes to fd (retrying short writes); false on an error.
bool writeAll(int fd, const char* data, size_t size);

// Creates path anew for writing (O_CREAT | O_EXCL | O_NOFOLLOW, close-on-exec):
// a file or link at the name is removed first, never followed. -1 on failure
// (also when a folder or a device stands at the name).
int createFreshFile(const std::filesystem::path& path, unsigned mode);

// Gives the regular file existing (never a link's target) the further name
// name, a file or link there removed first: no data is written. False when
// existing is not a regular file, or where the two are on different file
// systems or the file system has no hard links.
bool linkToFreshName(const std::filesystem::path& existing, const std::filesystem::path& name);

// Renames the fresh file fd, written at temporary, over target and syncs the
// folder. A target that is a symbolic link is refused, not replaced; when the
// name that was installed is not the file of fd (someone swapped the temporary
// name in between), it is removed again and the result is false. The temporary
// name is gone afterwards in every case; fd stays open.
bool installFreshFile(int fd, const std::filesystem::path& temporary, const std::filesystem::path& target);

// Writes bytes to path through a fresh path + ".tmp", fsync and rename; mode is
// the new file's permission bits.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes, unsigned mode = 0644);

// Copies source (a regular file) to a fresh target with the source's permission
// bits, synced to disk, and returns the copy's open descriptor; -1 on failure
// (nothing is left at target then). A source longer than maxBytes fails.
int copyToFreshFile(const std::filesystem::path& source, const std::filesystem::path& target,
                    size_t maxBytes = SIZE_MAX);
// Copies source (a regular file) to a fresh target with the source's permission
// bits and syncs the data to disk. With maxBytes, a source longer than that fails.
bool copyFileDurably(const std::filesystem::path& source, const std::filesystem::path& target,
                     size_t maxBytes = SIZE_MAX);
