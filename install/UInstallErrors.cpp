#include "install/UInstallErrors.h"

namespace orv {
namespace {

constexpr const char* kErrorTexts[kInstallErrorCount] = {
    "Niewłaściwa wersja systemu operacyjnego.",
    "Brak dostępu do pliku instalacyjnego.",
    "Błąd odczytu pliku.",
    "Nie można utworzyć pliku.",
    "Błąd zapisu pliku.",
    "Niewłaściwy identyfikator sekcji danych programu instalacyjnego.",
    "Uszkodzony plik instalacyjny.",
    "Błąd dekompresji.",
    "Nie można utworzyć katalogu dla instalacji programu.",
    "Nie utworzono katalogu dla instalacji programu.",
    "Nie można utworzyć folderu dla skrótów do programu.",
    "Nie utworzono folderu dla skrótów do programu.",
    "Nie można utworzyć katalogu dla danych programu.",
    "Nie utworzono katalogu dla danych programu.",
    "Nie można utworzyć katalogu.",
    "Błąd rozmiaru pliku.",
    "Błąd sumy kontrolnej pliku.",
    "Nie można utworzyć skrótu do programu.",
    "Nie można utworzyć katalogu buforowania danych.",
    "Nie można utworzyć katalogu odtwarzania.",
    "Nie można utworzyć katalogu archiwizacji.",
    "Nie można utworzyć katalogu skryptów IVR-a.",
    "Nie można utworzyć katalogu komunikatów IVR-a.",
    "Nie można utworzyć katalogu nagrań.",
    "Nie można odczytać pliku konfiguracji nagrywania.",
    "Nie można zapisać pliku konfiguracji nagrywania.",
    "Nie można zapisać pliku konfiguracji katalogów.",
};

constexpr const char* kKindTexts[kInstallKindCount] = {
    "Oprogramowanie do systemu billingowego K5AT",
    "Oprogramowanie do nagrywarki V6OREV ( na dwie linie )",
    "Oprogramowanie do nagrywarki K6",
    "Oprogramowanie do zdalnego stanowiska K6ST",
    "Ostrel - program do konfiguracji systemu K6",
    "Lumo - wirtualny rejestrator",
    "Oprogramowanie do nagrywarki K6 ( moduły USB, wersja x86 )",
};

}  // namespace

const char* InstallErrorText(TInstallError e) {
  const int code = static_cast<int>(e);
  if (code < 0 || code >= kInstallErrorCount) return "";
  return kErrorTexts[code];
}

const char* InstallKindText(int kind) {
  if (kind < 0 || kind >= kInstallKindCount) return "";
  return kKindTexts[kind];
}

}  // namespace orv
