#pragma once
// The start of the program installed from its package: there is no scripts/run.sh to prepare
// the person's program folder, so the program does what that script does before it starts it
// (fintaro-setup on a folder without a finished set-up), and answers --help and --version.

#include <optional>
#include <string>

namespace fintaro {

// --help and --version: prints and gives the exit status; nothing for any other start.
std::optional<int> OpcaoDeLinhaDeComando(int argc, char** argv);

// For an installed program whose folder ($FINTARO_HOME) has no finished set-up (Config.ini
// is written last, the report templates are copied with it): runs the fintaro-setup beside
// the program on it and waits. Returns the set-up's failing exit status (it has told why, in
// a box too when there is a display), or 0 to go on. A program run from a build folder is
// left to scripts/run.sh, as before.
int PrepararPastaInstalada();

// Whether the installed program's own files (forms, report templates) are gone from under it:
// the package removed while the program runs. Such a program can open no form any more.
bool ArquivosDoProgramaAusentes();

// What the person is told then: why, that their data are untouched, and what to do.
std::string MensagemArquivosAusentes();

}  // namespace fintaro
