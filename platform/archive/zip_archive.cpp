/*
 * Creates a zip archive with one member, lists archives and extracts one member or all of them,
 * using libzip. Functions return a result code, Ok being zero, which descrever turns into text for
 * the user. Opened archives are held by Zip, so an early return closes them without writing. Names
 * are checked before they become paths, and the sizes an archive declares serve both as the
 * free-space test and as the limit on what may be written. A single extraction goes through a
 * temporary file and a rename, while extrair_tudo writes straight to the final names.
 */
#include "platform/archive/zip_archive.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <vector>
#include <system_error>

namespace archive {

namespace fs = std::filesystem;

namespace {

// Discards instead of closing: zip_close would write pending changes, so a return halfway through
// compactar must not run it.
struct Fechar {
    void operator()(zip_t* z) const {
        if (z) zip_discard(z);
    }
};
using Zip = std::unique_ptr<zip_t, Fechar>;

// Shared by the two libzip callbacks during zip_close. It lives on the stack of compactar, and
// `ultimo` starts at -1 so that 0 percent is reported too.
struct Estado {
    const Progresso* progresso = nullptr;
    int ultimo = -1;
    bool cancelar = false;
};

void ao_progredir(zip_t*, double feito, void* ud) {
    auto* e = static_cast<Estado*>(ud);
    // Rounds to the nearest percent: 0.337 gives 34. A percent already reported is skipped, so the
    // caller is not called again for the same number.
    int pct = static_cast<int>(feito * 100.0 + 0.5);
    if (pct > 100) pct = 100;
    if (pct == e->ultimo || !e->progresso || !*e->progresso) return;
    e->ultimo = pct;
    // A refusal is only noted here; libzip learns of it when it next calls ao_cancelar.
    if (!(*e->progresso)(pct)) e->cancelar = true;
}

// A nonzero answer makes zip_close give up with ZIP_ER_CANCELLED.
int ao_cancelar(zip_t*, void* ud) { return static_cast<Estado*>(ud)->cancelar ? 1 : 0; }

// A write the system refused: a full disk is told as such.
int falha_de_escrita(int erro_do_sistema) {
    return erro_do_sistema == ENOSPC || erro_do_sistema == EDQUOT ? DiscoCheio : ErroEscrita;
}

// Sorts libzip's opening errors: a file that is no usable zip, or needs an unsupported method, is
// told apart from one that could not be read.
int codigo_abertura(int ze) {
    switch (ze) {
    case ZIP_ER_NOZIP:
    case ZIP_ER_INCONS:
    case ZIP_ER_MULTIDISK:
    case ZIP_ER_COMPNOTSUPP:
    case ZIP_ER_ENCRNOTSUPP:
        return NaoEArquivoZip;
    case ZIP_ER_EXISTS:
        return ArquivoExiste;
    default:
        return ErroLeitura;
    }
}

int abrir_leitura(const fs::path& arquivo, Zip& z) {
    int ze = 0;
    z.reset(zip_open(arquivo.c_str(), ZIP_RDONLY, &ze));
    if (!z) return codigo_abertura(ze);
    return Ok;
}

// Whether `bytes` more fit on the file system of `pasta`, as an unprivileged user may fill it.
bool cabe(const fs::path& pasta, std::uint64_t bytes) {
    struct statvfs v {};
    if (::statvfs(pasta.c_str(), &v) != 0) return true;  // unknown: the writes will tell
    // f_bavail counts blocks of f_frsize bytes: 1000 blocks of 4096 leave 4096000 bytes. A size
    // exactly equal to the free space fits.
    const std::uint64_t livre = static_cast<std::uint64_t>(v.f_bavail) * v.f_frsize;
    return bytes <= livre;
}

std::string nome_do(zip_t* z, zip_uint64_t i) {
    const char* n = zip_get_name(z, i, ZIP_FL_ENC_GUESS);
    // A missing name becomes an empty one, which both name checks refuse.
    return n ? std::string(n) : std::string();
}

}  // namespace

// Accepts a single path component only. "a..b" passes, while "..", "a/b" and "c:x" do not.
bool nome_simples(std::string_view nome) {
    if (nome.empty() || nome == "." || nome == "..") return false;
    for (char c : nome)
        if (c == '/' || c == '\\' || c == ':' || c == '\0') return false;
    return true;
}

int compactar(const fs::path& origem, const fs::path& destino, std::string_view membro, const Progresso& progresso,
              int* erro_do_sistema) {
    int sem_numero = 0;
    // Bound to a local when the caller passes null, so the code below can assign without testing.
    // It stays 0 unless the final write fails with a system error.
    int& sistema = erro_do_sistema ? *erro_do_sistema : sem_numero;
    sistema = 0;
    if (!nome_simples(membro)) return NomeInvalido;
    std::error_code ec;
    // exists follows links and answers false for a dangling one, hence the second test.
    if (fs::exists(destino, ec) || fs::is_symlink(destino, ec)) return ArquivoExiste;
    if (!fs::is_regular_file(origem, ec)) return ErroLeitura;
    // libzip reads the source only in zip_close, so this trial opening reports an unreadable file
    // before any archive is begun.
    if (FILE* f = std::fopen(origem.c_str(), "rb"))
        std::fclose(f);
    else
        return ErroLeitura;

    int ze = 0;
    Zip z(zip_open(destino.c_str(), ZIP_CREATE | ZIP_EXCL, &ze));
    if (!z) return ze == ZIP_ER_EXISTS ? ArquivoExiste : ErroEscrita;
    zip_source_t* fonte = zip_source_file(z.get(), origem.c_str(), 0, 0);
    if (!fonte) return ErroLeitura;
    std::string nome(membro);
    zip_int64_t i = zip_file_add(z.get(), nome.c_str(), fonte, ZIP_FL_ENC_UTF_8);
    if (i < 0) {
        // The archive owns the source once zip_file_add succeeds; only after a failure must it be
        // freed here.
        zip_source_free(fonte);
        return ErroEscrita;
    }
    if (zip_set_file_compression(z.get(), static_cast<zip_uint64_t>(i), ZIP_CM_DEFLATE, 9) != 0) return ErroEscrita;
    Estado estado;
    estado.progresso = &progresso;
    // A precision of 0.01 asks for calls about one percent apart. The null argument is the state's
    // destructor, not needed for a stack object.
    zip_register_progress_callback_with_state(z.get(), 0.01, ao_progredir, nullptr, &estado);
    zip_register_cancel_callback_with_state(z.get(), ao_cancelar, nullptr, &estado);
    // libzip writes the whole archive under a temporary name beside `destino` and renames
    // it when complete; a failed close leaves nothing there.
    if (zip_close(z.get()) != 0) {
        // The error belongs to the archive, so its codes are read before z.reset() frees them.
        int erro = zip_error_code_zip(zip_get_error(z.get()));
        // Whatever step the system refused tells why: a write, the seek after a write a full
        // disk refused, the temporary file, or its rename once the folder is gone.
        const int recusa = zip_error_system_type(zip_get_error(z.get())) == ZIP_ET_SYS
                               ? zip_error_code_system(zip_get_error(z.get()))
                               : 0;
        z.reset();  // discards
        fs::remove(destino, ec);
        // Tested first, so that a cancellation is not reported as a read or write failure.
        if (estado.cancelar || erro == ZIP_ER_CANCELLED) return Cancelado;
        if (erro == ZIP_ER_READ || erro == ZIP_ER_OPEN || erro == ZIP_ER_NOENT || erro == ZIP_ER_CHANGED)
            return ErroLeitura;
        sistema = recusa;
        return falha_de_escrita(sistema);
    }
    // A successful zip_close has already freed the archive; without the release the deleter would
    // free it again.
    z.release();
    // The caller sees 100 at the end even if libzip did not report it. The answer is ignored, as
    // the archive is already complete.
    if (progresso && estado.ultimo != 100) progresso(100);
    return Ok;
}

// Keeps the archive's index order, on which extrair_tudo relies to open entry i for membros[i].
// Directory entries are listed too.
int listar(const fs::path& arquivo, std::vector<Membro>& membros) {
    membros.clear();
    Zip z;
    if (int r = abrir_leitura(arquivo, z)) return r;
    zip_int64_t n = zip_get_num_entries(z.get(), 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(z.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS, &st) != 0) return NaoEArquivoZip;
        Membro m;
        m.nome = nome_do(z.get(), static_cast<zip_uint64_t>(i));
        // An unknown size counts as 0, so extrair_tudo refuses such a member as soon as it yields
        // a byte.
        m.tamanho = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
        m.compactado = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
        membros.push_back(std::move(m));
    }
    return Ok;
}

int extrair(const fs::path& arquivo, std::string_view membro, const fs::path& destino, const Progresso& progresso,
            const Conteudo& conteudo) {
    if (!nome_simples(membro)) return NomeInvalido;
    Zip z;
    if (int r = abrir_leitura(arquivo, z)) return r;
    zip_int64_t n = zip_get_num_entries(z.get(), 0);
    zip_int64_t achado = -1;
    // The search does not stop at a match: among entries of the same name the last one wins.
    for (zip_int64_t i = 0; i < n; ++i)
        if (nome_do(z.get(), static_cast<zip_uint64_t>(i)) == membro) achado = i;
    if (achado < 0) return MembroAusente;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(z.get(), static_cast<zip_uint64_t>(achado), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        return NaoEArquivoZip;
    // What the archive says the member holds is all it may write, and it must fit first.
    const std::uint64_t total = st.size;
    // The temporary file is made in the destination's own folder, since rename cannot cross file
    // systems. A bare "a.txt" has no parent and uses ".".
    fs::path pasta = destino.parent_path().empty() ? fs::path(".") : destino.parent_path();
    if (!cabe(pasta, total)) return DiscoCheio;

    zip_file_t* f = zip_fopen_index(z.get(), static_cast<zip_uint64_t>(achado), 0);
    if (!f) {
        int erro = zip_error_code_zip(zip_get_error(z.get()));
        return (erro == ZIP_ER_COMPNOTSUPP || erro == ZIP_ER_ENCRNOTSUPP || erro == ZIP_ER_INCONS) ? NaoEArquivoZip
                                                                                                 : ErroLeitura;
    }
    // Declared after z, hence destroyed before it: the member is closed while its archive is still
    // open.
    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> fecha(f, zip_fclose);

    std::string modelo = (pasta / ("." + destino.filename().string() + ".XXXXXX")).string();
    // mkstemp writes the chosen name into `modelo`, which the later unlink and rename use. The
    // file is created for its owner alone, and the rename keeps that mode.
    int fd = ::mkstemp(modelo.data());
    if (fd < 0) return ErroEscrita;
    // Drops the temporary file and passes the code through. Arguments are evaluated before the
    // call, so the errno given to falha_de_escrita is read before close or unlink can change it.
    auto descartar = [&](int codigo) {
        ::close(fd);
        ::unlink(modelo.c_str());
        return codigo;
    };
    std::vector<char> buf(1 << 16);
    std::uint64_t feito = 0;
    int ultimo = -1;
    for (;;) {
        zip_int64_t lidos = zip_fread(f, buf.data(), buf.size());
        if (lidos < 0) {
            int erro = zip_error_code_zip(zip_file_get_error(f));
            return descartar(erro == ZIP_ER_CRC || erro == ZIP_ER_ZLIB || erro == ZIP_ER_INCONS ? DadosCorrompidos
                                                                                                 : ErroLeitura);
        }
        if (lidos == 0) break;
        // Subtracting cannot wrap, because this test keeps feito at or below total. With total 100
        // and feito 60, a block of 50 exceeds the remaining 40 and is refused.
        if (static_cast<std::uint64_t>(lidos) > total - feito) return descartar(DadosCorrompidos);
        // The caller judges each block before it is written, in pieces of at most 65536 bytes that
        // need not match any boundary in the data.
        if (conteudo && !conteudo(std::string_view(buf.data(), static_cast<std::size_t>(lidos))))
            return descartar(ConteudoRecusado);
        // write may take only part of the block; the loop goes on from where it stopped and
        // repeats a call interrupted by a signal.
        for (zip_int64_t escrito = 0; escrito < lidos;) {
            ssize_t w = ::write(fd, buf.data() + escrito, static_cast<std::size_t>(lidos - escrito));
            if (w < 0) {
                if (errno == EINTR) continue;
                return descartar(falha_de_escrita(errno));
            }
            escrito += w;
        }
        feito += static_cast<std::uint64_t>(lidos);
        if (progresso && total > 0) {
            // Truncates, so 100 appears only when all bytes are written: 199 of 200 gives 99.
            int pct = static_cast<int>(feito * 100 / total);
            if (pct != ultimo) {
                ultimo = pct;
                if (!progresso(pct)) return descartar(Cancelado);
            }
        }
    }
    // The data must be on disk before the rename, or a crash could leave the final name on an
    // incomplete file. errno is saved because unlink may overwrite it.
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        const int e = errno;
        ::unlink(modelo.c_str());
        return falha_de_escrita(e);
    }
    // Replaces an existing destination in one step; until here the old file is untouched.
    if (std::rename(modelo.c_str(), destino.c_str()) != 0) {
        ::unlink(modelo.c_str());
        return ErroEscrita;
    }
    // An empty member reports nothing in the loop, so its only call is this one.
    if (progresso && ultimo != 100) progresso(100);
    return Ok;
}

// Accepts a relative path whose components all pass nome_simples. "a/b/" is a directory and
// passes; "a//b" and "../x" fail.
bool caminho_confinado(std::string_view nome) {
    if (nome.empty() || nome.front() == '/') return false;
    if (nome.back() == '/') nome.remove_suffix(1);
    while (!nome.empty()) {
        auto barra = nome.find('/');
        if (!nome_simples(nome.substr(0, barra))) return false;
        if (barra == std::string_view::npos) break;
        nome.remove_prefix(barra + 1);
        // Reached by "a//": one slash was removed above, and the other leaves an empty last
        // component.
        if (nome.empty()) return false;
    }
    return true;
}

// Names and total size are checked before anything is written, including members that `aceitar`
// would skip, so one bad name refuses the whole archive. A later failure leaves the earlier files
// in place, named in `escritos`.
int extrair_tudo(const fs::path& arquivo, const fs::path& pasta, const std::function<bool(const std::string&)>& aceitar,
                 std::vector<std::string>& escritos) {
    escritos.clear();
    std::vector<Membro> membros;
    if (int r = listar(arquivo, membros)) return r;
    std::uint64_t soma = 0;
    for (const auto& m : membros) {
        if (!caminho_confinado(m.nome)) return NomeInvalido;
        soma += m.tamanho;
    }
    if (!cabe(pasta, soma)) return DiscoCheio;
    Zip z;
    if (int r = abrir_leitura(arquivo, z)) return r;
    std::error_code ec;
    for (zip_int64_t i = 0; i < static_cast<zip_int64_t>(membros.size()); ++i) {
        const std::string& nome = membros[static_cast<std::size_t>(i)].nome;
        if (aceitar && !aceitar(nome)) continue;
        fs::path alvo = pasta / fs::path(nome);
        // A trailing slash marks a directory. back() needs a name that is not empty, which
        // caminho_confinado has ensured.
        if (nome.back() == '/') {
            fs::create_directories(alvo, ec);
            if (ec) return ErroEscrita;
            continue;
        }
        fs::create_directories(alvo.parent_path(), ec);
        if (ec) return ErroEscrita;
        zip_file_t* f = zip_fopen_index(z.get(), static_cast<zip_uint64_t>(i), 0);
        if (!f) return NaoEArquivoZip;
        std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> fecha(f, zip_fclose);
        FILE* out = std::fopen(alvo.c_str(), "wb");
        if (!out) return ErroEscrita;
        std::vector<char> buf(1 << 16);
        int r = Ok;
        std::uint64_t resta = membros[static_cast<std::size_t>(i)].tamanho;
        for (;;) {
            zip_int64_t lidos = zip_fread(f, buf.data(), buf.size());
            // The sign is tested first, since a negative count cast to unsigned would look huge.
            // Data beyond the declared size counts as corrupt.
            if (lidos < 0 || static_cast<std::uint64_t>(lidos) > resta) {
                r = DadosCorrompidos;
                break;
            }
            if (lidos == 0) break;
            resta -= static_cast<std::uint64_t>(lidos);
            if (std::fwrite(buf.data(), 1, static_cast<std::size_t>(lidos), out) != static_cast<std::size_t>(lidos)) {
                r = ErroEscrita;
                break;
            }
        }
        // fclose flushes the last buffered bytes, so a full disk may show only here. An earlier
        // error keeps its own code.
        if (std::fclose(out) != 0 && r == Ok) r = ErroEscrita;
        if (r != Ok) {
            fs::remove(alvo, ec);  // no member is left half written
            return r;
        }
        // Programs keep their right to run (a mode of the archive's Unix side).
        zip_uint8_t sistema = 0;
        zip_uint32_t atributos = 0;
        // The Unix mode sits in the upper 16 bits. If any execute bit is set, all three are added:
        // 0744 in the archive gives execution to group and others as well. A failure to set them
        // does not stop the extraction.
        if (zip_file_get_external_attributes(z.get(), static_cast<zip_uint64_t>(i), 0, &sistema, &atributos) == 0 &&
            sistema == ZIP_OPSYS_UNIX && ((atributos >> 16) & 0111))
            fs::permissions(alvo, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                            fs::perm_options::add, ec);
        // Only files are recorded; directories took the continue above.
        escritos.push_back(nome);
    }
    return Ok;
}

std::string descrever(int codigo) {
    switch (codigo) {
    case Ok: return "Operação concluída com sucesso";
    case NaoEArquivoZip: return "O arquivo não é um arquivo zip válido ou está corrompido";
    case ErroLeitura: return "Não foi possível ler o arquivo";
    case ErroEscrita: return "Não foi possível gravar o arquivo";
    case NomeInvalido: return "O arquivo compactado contém um nome de arquivo inválido";
    case MembroAusente: return "O arquivo procurado não existe no arquivo compactado";
    case DadosCorrompidos: return "Os dados do arquivo compactado estão corrompidos";
    case ArquivoExiste: return "O arquivo de destino já existe";
    case Cancelado: return "Operação cancelada";
    case DiscoCheio: return "Disco cheio: não há espaço livre para gravar o arquivo";
    case ConteudoRecusado: return "O arquivo compactado não contém uma cópia de segurança";
    // A code outside the list still shows its number to the user.
    default: return "Erro desconhecido (" + std::to_string(codigo) + ")";
    }
}

}  // namespace archive
