#pragma once
// The pieces the installation run is made of: architecture, catalogue paths, folders, files,
// start-menu entries and service units. Each returns a plain result; the run turns a failure into
// its error code.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orv {

// The machine the installer runs on: "_x64" files go to x86_64, "_x86" files to i386..i686.
enum class TArch { kNone, kX86, kX64 };
TArch NativeArch();
// "_x86", "_x64", or "" on any other machine.
const char* ArchSuffix(TArch arch);
// Whether a file name belongs to another architecture (its lower-case form holds "_x86" or
// "_x64" and the machine is not that one).
bool SkippedForArch(const std::string& fileName, TArch arch);

// A catalogue SubDir as a relative folder with "/" between levels and a trailing "/" ("" stays
// ""): nothing when it could leave its target folder (absolute, a drive, "..") or holds a NUL.
std::optional<std::string> SafeSubDir(const std::string& subDir);
// A catalogue FileName names one file inside its folder: not empty, not "." or "..", no "/",
// "\" or NUL.
bool SafeFileName(const std::string& fileName);

bool DirectoryExists(const std::string& path);
// Creates the folder level by level; levels that exist stay untouched. False when a level
// cannot be created.
bool CreateFolderPath(const std::string& path);

// Creates the file anew (replacing one that exists, never following a link at its name) and
// writes exactly count bytes.
bool SaveBufferFile(const void* data, std::size_t count, const std::string& path, int mode = 0644);
// Zero-fills the buffer, then reads count bytes from the start of an existing file; true only
// when count bytes came (a longer file is accepted).
bool LoadBufferFile(void* buf, std::size_t count, const std::string& path);

// A product file's bytes land in the folder under its name. The data go to a new hidden file
// beside it first and take the name only when all were written, so an old file is replaced
// whole or not at all (a running program keeps its old image).
enum class TPlaceResult { kOk, kCreate, kWrite };
TPlaceResult PlaceFile(const std::string& folder, const std::string& name,
                       const std::vector<std::vector<std::uint8_t>>& pieces, int mode);
// Programs (an ELF image or a "#!" script) are installed executable, other files not.
int ModeForContent(const std::vector<std::vector<std::uint8_t>>& pieces);
// The mode of a shipped file: the names the programs write 0600 (they may hold passwords) get
// that, programs 0755, the rest 0644.
int ModeForFile(const std::string& name, const std::vector<std::vector<std::uint8_t>>& pieces);
// Whether the regular file at path (not followed when it is a link) holds exactly these bytes.
bool SameContent(const std::string& path, const std::vector<std::vector<std::uint8_t>>& pieces);

// The start-menu entry that stands for a shell link: Exec runs target, Path is its working folder.
std::string BuildDesktopEntry(const std::string& name, const std::string& description,
                              const std::string& target, const std::string& workDir);

// The systemd unit of the recording server: offscreen Qt platform, the program folder as its
// working folder, restarted after a failure, stopped by SIGTERM.
inline constexpr char kServerUnitName[] = "Orvanta_Prg.service";
std::string BuildServerUnit(const std::string& programPath);

// A system account for a service, made as Debian packages make theirs: an entry in the root's
// etc/sysusers.d/<name>.conf ("" root: the machine's /etc), applied at once by the program
// sysusers (systemd-sysusers, given the root) and at every boot after; then the account gets the
// folder it writes in (owner and group; its mode stays). Only a folder that is new (newFolder) or
// the account's already: one that other programs use stays theirs, since the account could then
// replace their files. False when a step fails or the folder is not the account's to have.
bool CreateServiceAccount(const std::string& root, const std::string& name, const std::string& description,
                          const std::string& folder, bool newFolder, const std::string& sysusers,
                          std::uint32_t waitMs);
// The user and group id of an account in the root's etc/passwd.
std::optional<std::pair<unsigned, unsigned>> AccountIds(const std::string& root, const std::string& name);

// Runs a program with its arguments (no shell), waits up to waitMs for its end and reports
// whether it ended with status 0. One that runs longer is killed and counts as failed.
bool RunAndWait(const std::string& program, const std::vector<std::string>& args,
                std::uint32_t waitMs);

}  // namespace orv
