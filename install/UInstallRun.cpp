#include "install/UInstallRun.h"

#include <sys/stat.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "core/Ansi.h"
#include "core/Paths.h"
#include "core/UFolderInfo.h"
#include "core/UMessage.h"
#include "core/URecordingSettings.h"
#include "core/USafeConfig.h"
#include "install/UElevation.h"
#include "install/UInstallPayload.h"
#include "lumo/ULumoService.h"

namespace orv {
namespace {

struct TShortcut {
  const char* program;      // program-folder file, before its machine suffix
  const char* description;
};
constexpr TShortcut kClientLink{kClientProgram, "Skrót do Parvo"};
constexpr TShortcut kOstrelLink{kOstrelProgram, "Skrót do Ostrel"};

// What each kind gets beside its files, in the order it is made.
struct TKindExtras {
  std::vector<const TShortcut*> shortcuts;
  std::vector<const char*> folderInfo;
};

TKindExtras ExtrasOf(int kind) {
  switch (kind) {
    case 0:
    case 1:
    case 3: return {{&kClientLink}, {kClientFolderInfoFile}};
    case kKindServer:
    case kKindServerUsb:
      return {{&kClientLink, &kOstrelLink},
              {kServerFolderInfoFile, kClientFolderInfoFile, kOstrelFolderInfoFile}};
    case 4: return {{&kOstrelLink}, {kOstrelFolderInfoFile}};
    case kKindLumo: return {{}, {kLumoFolderInfoFile}};
    default: return {};
  }
}

// The six recording folders of kind 2: made in this order, each with its error code and the
// recording-settings slot it is written into. The archive folder goes into the export-folder
// slot; the record's own archive slot keeps the shipped value.
struct TRecordingFolder {
  std::string TInstallFolders::*field;
  TInstallError error;
  std::size_t slot;
};
const TRecordingFolder kRecordingFolders[] = {
    {&TInstallFolders::DirBuf, TInstallError::kCreateBufDir, offsetof(TRecordingSettings, RecBufferDir)},
    {&TInstallFolders::DirPly, TInstallError::kCreatePlyDir, offsetof(TRecordingSettings, PlaybackDir)},
    {&TInstallFolders::DirArc, TInstallError::kCreateArcDir, offsetof(TRecordingSettings, ExportDir)},
    {&TInstallFolders::DirPrg, TInstallError::kCreatePrgDir, offsetof(TRecordingSettings, ProgramsDir)},
    {&TInstallFolders::DirCom, TInstallError::kCreateComDir, offsetof(TRecordingSettings, PromptsDir)},
    {&TInstallFolders::DirRec, TInstallError::kCreateRecDir, offsetof(TRecordingSettings, RecMainDir)},
};

// A folder the operator named: asked about when missing, then made.
TInstallError EnsureFolder(TInstallRunUi& ui, const std::string& folder, const char* what,
                           TInstallError declined, TInstallError failed) {
  if (DirectoryExists(folder)) return TInstallError::kNone;
  const int answer = ui.Ask(FolderQuestion(what, folder), "Pytanie", kMbYesNo | kMbIconQuestion);
  if (answer != kIdYes) return declined;
  return CreateFolderPath(folder) ? TInstallError::kNone : failed;
}

// Every line the run will use stays inside its folder and inside the data area; checked before
// anything is written.
TInstallError CheckCatalog(const TInstallPayload& payload, int kind) {
  for (const std::string& line : payload.Lines()) {
    const TInstallCatalogEntry e = ParseCatalogLine(line);
    if (!EntryHasKind(e, kind) || (e.Target != "P" && e.Target != "D")) continue;
    if (!SafeSubDir(e.SubDir) || !SafeFileName(e.FileName)) return TInstallError::kDamaged;
    if (const TInstallError r = payload.CheckRange(e); r != TInstallError::kNone) return r;
  }
  return TInstallError::kNone;
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// The six folders, as the final system names them, into a record of kRecordingSettingsSize bytes.
void SetRecordingFolders(std::vector<std::uint8_t>& rec, const TInstallFolders& f, const std::string& root) {
  for (const TRecordingFolder& r : kRecordingFolders) {
    // Length byte and characters only: the rest of the slot keeps the file's bytes.
    ShortString<255> s;
    std::memcpy(&s, rec.data() + r.slot, sizeof s);
    s.Set(IncludeTrailingSlash(FinalSystemPath(root, f.*r.field)));
    std::memcpy(rec.data() + r.slot, &s, sizeof s);
  }
}

// The recording folders into the recording settings, written only when a folder changes. The
// operator's file (kept, not the one this run shipped) is first copied aside; the save goes
// through the settings writer, so its copy in _Store agrees with it and the server does not take
// the new folders for damage and roll them back.
TInstallError PatchRecordingSettings(const TInstallFolders& f, const std::string& root, bool operatorsFile) {
  const std::string path = IncludeTrailingSlash(f.DirData) + kRecordingSettingsFile;
  std::vector<std::uint8_t> rec(kRecordingSettingsSize);
  if (!LoadBufferFile(rec.data(), rec.size(), path)) return TInstallError::kReadRecSettings;
  std::vector<std::uint8_t> patched = rec;
  SetRecordingFolders(patched, f, root);
  struct stat st {};
  const bool longer = ::stat(path.c_str(), &st) == 0 && static_cast<std::uint64_t>(st.st_size) > rec.size();
  if (patched == rec && !longer) return TInstallError::kNone;
  if (operatorsFile && CopyFileAside(path).empty()) return TInstallError::kWriteRecSettings;
  if (!SafeConfigSave(path, patched.data(), static_cast<std::int32_t>(patched.size())))
    return TInstallError::kWriteRecSettings;
  return TInstallError::kNone;
}

}  // namespace

std::optional<TInstallFolders> CurrentRecordingFolders(const std::string& dataDir, const std::string& root) {
  std::vector<std::uint8_t> rec(kRecordingSettingsSize);
  if (!LoadBufferFile(rec.data(), rec.size(), IncludeTrailingSlash(dataDir) + kRecordingSettingsFile))
    return std::nullopt;
  std::string r = root;
  while (!r.empty() && r.back() == '/') r.pop_back();
  TInstallFolders f;
  for (const TRecordingFolder& slot : kRecordingFolders) {
    ShortString<255> s;
    std::memcpy(&s, rec.data() + slot.slot, sizeof s);
    const std::string folder = FromAnsi(s.Get());
    // The settings name the final system's folders; this machine sees them under the root. A
    // text that is no absolute folder (empty, or another system's) is nothing to keep.
    f.*slot.field = !folder.empty() && folder[0] == '/' ? r + folder : std::string();
  }
  return f;
}

std::string FolderQuestion(const std::string& what, const std::string& folder) {
  return what + std::string(" \"") + folder + "\" nie istnieje.\r\r\tCzy go utworzyć ?";
}

TInstallResult RunInstall(const TInstallRequest& req, TInstallRunUi& ui) {
  TInstallResult result;
  auto fail = [&](TInstallError e) {
    result.Error = e;
    return result;
  };
  const TInstallFolders& f = req.Folders;

  TInstallPayload payload;
  if (const TInstallError e = payload.Open(req.InstallerPath); e != TInstallError::kNone) return fail(e);
  if (const TInstallError e = CheckCatalog(payload, req.Kind); e != TInstallError::kNone) return fail(e);

  if (const TInstallError e = EnsureFolder(ui, f.DirProg, "Katalog programu", TInstallError::kNoProgramDir,
                                           TInstallError::kCreateProgramDir);
      e != TInstallError::kNone)
    return fail(e);
  if (const TInstallError e = EnsureFolder(ui, f.DirLink, "Folder programu", TInstallError::kNoLinkDir,
                                           TInstallError::kCreateLinkDir);
      e != TInstallError::kNone)
    return fail(e);
  const bool newDataFolder = !DirectoryExists(f.DirData);
  if (const TInstallError e = EnsureFolder(ui, f.DirData, "Katalog danych programu", TInstallError::kNoDataDir,
                                           TInstallError::kCreateDataDir);
      e != TInstallError::kNone)
    return fail(e);

  const std::string prog = IncludeTrailingSlash(f.DirProg);
  const std::string link = IncludeTrailingSlash(f.DirLink);
  const std::string data = IncludeTrailingSlash(f.DirData);
  // What the installed files say: the final system's folders.
  const std::string finalProg = FinalSystemPath(req.Root, prog);
  const std::string finalData = FinalSystemPath(req.Root, data);
  // The USB variant is the "_x86" builds, whatever the machine.
  const TArch arch = req.Kind == kKindServerUsb ? TArch::kX86 : req.Arch;
  const std::string suffix = ArchSuffix(arch);
  const bool settingsKept = IsServerKind(req.Kind) && Exists(data + kRecordingSettingsFile);

  ui.ProgressRange(payload.Header().DataSize);
  TExtractedFile file;
  for (const std::string& line : payload.Lines()) {
    const TInstallCatalogEntry e = ParseCatalogLine(line);
    if (!EntryHasKind(e, req.Kind)) continue;
    std::string folder;
    if (e.Target == "P") {
      folder = prog;
    } else if (e.Target == "D") {
      folder = data;
    } else {
      continue;
    }
    folder += *SafeSubDir(e.SubDir);
    if (!CreateFolderPath(folder)) return fail(TInstallError::kCreateDir);
    // The folder is made even for a file of the other machine.
    if (SkippedForArch(e.FileName, arch)) continue;
    file = TExtractedFile{};  // the previous file's buffer goes first
    if (const TInstallError x = payload.Extract(e, file); x != TInstallError::kNone) return fail(x);
    std::string name = e.FileName;
    // Program files are replaced; a data file that is there is the operator's and stays. Beside
    // it goes what this run would have left there (the recording settings with this run's
    // folders), unless that is what is there already.
    const std::vector<std::vector<std::uint8_t>>* content = &file.Pieces;
    std::vector<std::vector<std::uint8_t>> asInstalled;
    if (e.Target == "D" && Exists(folder + name)) {
      if (IsServerKind(req.Kind) && folder == data && SameNameNoCase(name, kRecordingSettingsFile) &&
          e.FileSize >= static_cast<std::int32_t>(kRecordingSettingsSize)) {
        std::vector<std::uint8_t> rec;
        for (const auto& p : file.Pieces) rec.insert(rec.end(), p.begin(), p.end());
        rec.resize(kRecordingSettingsSize);
        SetRecordingFolders(rec, f, req.Root);
        asInstalled.push_back(std::move(rec));
        content = &asInstalled;
      }
      if (SameContent(folder + name, *content)) {
        ui.ListLine(folder + name);
        ui.ProgressAdvance(e.FileSize > 0 ? static_cast<std::uint32_t>(e.FileSize) : 0);
        continue;
      }
      name += kShippedCopySuffix;
      AppendFilesLog(data, folder + e.FileName + " KeptShippedCopyAs " + folder + name);
    }
    ui.ListLine(folder + name);
    switch (PlaceFile(folder, name, *content, ModeForFile(e.FileName, *content))) {
      case TPlaceResult::kOk: break;
      case TPlaceResult::kCreate: return fail(TInstallError::kCreateFile);
      case TPlaceResult::kWrite: return fail(TInstallError::kWriteFile);
    }
    ui.ProgressAdvance(e.FileSize > 0 ? static_cast<std::uint32_t>(e.FileSize) : 0);
  }
  file = TExtractedFile{};
  payload.Release();

  const TKindExtras extras = ExtrasOf(req.Kind);
  // A machine that has no build of the program gets no entry for it.
  if (arch != TArch::kNone) {
    for (const TShortcut* s : extras.shortcuts) {
      const std::string entryPath = link + s->program + ".desktop";
      ui.ListLine(entryPath);
      const std::string entry =
          BuildDesktopEntry(s->program, s->description, finalProg + s->program + suffix, finalProg);
      if (!SaveBufferFile(entry.data(), entry.size(), entryPath)) return fail(TInstallError::kCreateShortcut);
    }
  }

  if (IsServerKind(req.Kind)) {
    for (const TRecordingFolder& r : kRecordingFolders) {
      const std::string& dir = f.*r.field;
      if (!DirectoryExists(dir) && !CreateFolderPath(dir)) return fail(r.error);
    }
    if (const TInstallError e = PatchRecordingSettings(f, req.Root, settingsKept); e != TInstallError::kNone)
      return fail(e);
  }

  const TFolderInfo info = MakeFolderInfo(finalProg, finalData);
  for (const char* name : extras.folderInfo)
    if (!SaveBufferFile(&info, sizeof info, prog + name)) return fail(TInstallError::kWriteFolderInfo);

  if (arch != TArch::kNone && IsServerKind(req.Kind)) {
    // The server has no switch that registers it: its unit is written here, as Lumo writes its
    // own; enabling and starting it are the administrator's step.
    const std::string program = std::string(kServerProgram) + suffix;
    const std::string unit = BuildServerUnit(finalProg + program);
    std::error_code ec;
    std::filesystem::create_directories(req.UnitDir, ec);
    if (!SaveBufferFile(unit.data(), unit.size(), IncludeTrailingSlash(req.UnitDir) + kServerUnitName))
      result.UnregisteredServices.push_back(program);
  }
  if (arch != TArch::kNone && req.Kind == kKindLumo) {
    // Lumo's unit runs it as its own account, which it needs before its first start, with the
    // data folder (its work folder) to write in: a folder of its own, since a folder the server
    // also uses would let the account replace what the server loads.
    const std::string program = std::string(kLumoProgram) + suffix;
    const char* path = std::getenv("PATH");
    const std::string sysusers =
        FindInPath("systemd-sysusers", path != nullptr ? path : "/usr/sbin:/usr/bin:/sbin:/bin");
    std::vector<std::string> args = {"-install", "-silent", "-unitdir=" + IncludeTrailingSlash(req.UnitDir)};
    if (!req.Root.empty()) args.push_back("-root=" + req.Root);
    if (!CreateServiceAccount(req.Root, kLumoAccount, InstallKindText(kKindLumo), data, newDataFolder, sysusers,
                              req.ServiceWaitMs) ||
        !RunAndWait(prog + program, args, req.ServiceWaitMs))
      result.UnregisteredServices.push_back(program);
  }
  return result;
}

}  // namespace orv
