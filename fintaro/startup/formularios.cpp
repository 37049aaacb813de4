#include "fintaro/startup/formularios.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace fintaro {

std::string ArquivoFormulario(const std::string& nome) {
    std::string pasta;
    if (const char* f = std::getenv("FINTARO_FORMS"); f && *f) {
        pasta = f;
    } else {
        char buf[PATH_MAX];
        ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
        std::string exe = n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
        auto barra = exe.rfind('/');
        pasta = (barra == std::string::npos ? std::string(".") : exe.substr(0, barra)) + "/forms";
    }
    return pasta + "/" + nome + ".form";
}

}  // namespace fintaro
