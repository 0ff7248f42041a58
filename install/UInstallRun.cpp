#include "install/UInstallRun.h"

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <vector>

#include "core/Paths.h"
#include "core/UFolderInfo.h"
#include "core/UMessage.h"
#include "core/URecordingSettings.h"
#include "install/UInstallPayload.h"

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

TInstallError PatchRecordingSettings(const TInstallFolders& f) {
  const std::string path = IncludeTrailingSlash(f.DirData) + kRecordingSettingsFile;
  std::vector<std::uint8_t> rec(kRecordingSettingsSize);
  if (!LoadBufferFile(rec.data(), rec.size(), path)) return TInstallError::kReadRecSettings;
  for (const TRecordingFolder& r : kRecordingFolders) {
    // Length byte and characters only: the rest of the slot keeps the file's bytes.
    ShortString<255> s;
    std::memcpy(&s, rec.data() + r.slot, sizeof s);
    s.Set(IncludeTrailingSlash(f.*r.field));
    std::memcpy(rec.data() + r.slot, &s, sizeof s);
  }
  if (!SaveBufferFile(rec.data(), rec.size(), path)) return TInstallError::kWriteRecSettings;
  return TInstallError::kNone;
}

}  // namespace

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
  const std::string suffix = ArchSuffix(req.Arch);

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
  if (const TInstallError e = EnsureFolder(ui, f.DirData, "Katalog danych programu", TInstallError::kNoDataDir,
                                           TInstallError::kCreateDataDir);
      e != TInstallError::kNone)
    return fail(e);

  const std::string prog = IncludeTrailingSlash(f.DirProg);
  const std::string link = IncludeTrailingSlash(f.DirLink);
  const std::string data = IncludeTrailingSlash(f.DirData);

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
    if (SkippedForArch(e.FileName, req.Arch)) continue;
    ui.ListLine(folder + e.FileName);
    file = TExtractedFile{};  // the previous file's buffer goes first
    if (const TInstallError x = payload.Extract(e, file); x != TInstallError::kNone) return fail(x);
    switch (PlaceFile(folder, e.FileName, file.Pieces, ModeForContent(file.Pieces))) {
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
  if (req.Arch != TArch::kNone) {
    for (const TShortcut* s : extras.shortcuts) {
      const std::string entryPath = link + s->program + ".desktop";
      ui.ListLine(entryPath);
      const std::string entry = BuildDesktopEntry(s->program, s->description, prog + s->program + suffix, prog);
      if (!SaveBufferFile(entry.data(), entry.size(), entryPath)) return fail(TInstallError::kCreateShortcut);
    }
  }

  if (req.Kind == kKindServer) {
    for (const TRecordingFolder& r : kRecordingFolders) {
      const std::string& dir = f.*r.field;
      if (!DirectoryExists(dir) && !CreateFolderPath(dir)) return fail(r.error);
    }
    if (const TInstallError e = PatchRecordingSettings(f); e != TInstallError::kNone) return fail(e);
  }

  const TFolderInfo info = MakeFolderInfo(f.DirProg, f.DirData);
  for (const char* name : extras.folderInfo)
    if (!SaveBufferFile(&info, sizeof info, prog + name)) return fail(TInstallError::kWriteFolderInfo);

  if (req.Arch != TArch::kNone && req.Kind == kKindServer) {
    // The server has no switch that registers it: its unit is written here, as Lumo writes its
    // own; enabling and starting it are the administrator's step.
    const std::string program = std::string(kServerProgram) + suffix;
    const std::string unit = BuildServerUnit(prog + program);
    std::error_code ec;
    std::filesystem::create_directories(req.UnitDir, ec);
    if (!SaveBufferFile(unit.data(), unit.size(), IncludeTrailingSlash(req.UnitDir) + kServerUnitName))
      result.UnregisteredServices.push_back(program);
  }
  if (req.Arch != TArch::kNone && req.Kind == kKindLumo) {
    const std::string program = std::string(kLumoProgram) + suffix;
    if (!RunAndWait(prog + program, {"-install", "-silent", "-unitdir=" + IncludeTrailingSlash(req.UnitDir)},
                    req.ServiceWaitMs))
      result.UnregisteredServices.push_back(program);
  }
  return result;
}

}  // namespace orv
