/*
 * Builds a form file's path from its name alone, without looking whether the file exists.
 */
#include "fintaro/startup/formularios.h"

#include <cstdlib>

#include "platform/base/program_files.h"

namespace fintaro {

std::string ArquivoFormulario(const std::string& nome) {
    std::string pasta;
    // Set but empty counts as unset.
    if (const char* f = std::getenv("FINTARO_FORMS"); f && *f) {
        pasta = f;
    } else {
        const auto arquivos = vb::program_files_folder();
        pasta = (arquivos.empty() ? std::string(".") : arquivos.string()) + "/forms";
    }
    return pasta + "/" + nome + ".form";
}

}  // namespace fintaro
