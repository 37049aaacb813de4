// fintaro-extrato ler ARQUIVO: what the statement readers read from a bank's file, one line
// per statement line (date, amount, import key, description), then the statement's balance.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fintaro/extrato/extrato.h"
#include "fintaro/extrato/listagem.h"

int main(int argc, char** argv) {
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::printf(
            "Uso: fintaro-extrato ler ARQUIVO\n"
            "Lê um extrato bancário (OFX, QFX ou CSV) como a importação do Fintaro o lê e escreve uma\n"
            "linha por lançamento: a data, o valor, a chave de importação e a descrição, separados por\n"
            "tabulação; depois, quando o arquivo dá um saldo, uma linha \"saldo\".\n\n"
            "  ler ARQUIVO  o extrato a ler\n"
            "  --help       mostra esta ajuda e termina\n\n"
            "Termina com 0 quando o arquivo foi lido e 1 quando foi recusado (o motivo e a linha\n"
            "na saída de erros).\n");
        return 0;
    }
    if (argc != 3 || std::string(argv[1]) != "ler") {
        std::fprintf(stderr, "uso: fintaro-extrato ler ARQUIVO\n");
        return 2;
    }
    // A folder or a device (/dev/zero never ends) is no statement; nor is a file of gigabytes.
    std::error_code ec;
    const auto tamanho = std::filesystem::file_size(argv[2], ec);
    if (ec || !std::filesystem::is_regular_file(argv[2], ec)) {
        std::fprintf(stderr, "%s: não é um arquivo que se possa ler\n", argv[2]);
        return 1;
    }
    if (tamanho > (std::uintmax_t{1} << 30)) {
        std::fprintf(stderr, "%s: arquivo grande demais para um extrato\n", argv[2]);
        return 1;
    }
    std::ifstream f(argv[2], std::ios::binary);
    if (!f) {
        std::fprintf(stderr, "%s: não foi possível abrir o arquivo\n", argv[2]);
        return 1;
    }
    const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (f.bad()) {
        std::fprintf(stderr, "%s: erro ao ler o arquivo\n", argv[2]);
        return 1;
    }
    const auto r = fintaro::extrato::ler(bytes);
    if (r.erro) {
        std::fprintf(stderr, "%s: %s\n", argv[2], r.erro->motivo.c_str());
        return 1;
    }
    const std::string saida = fintaro::extrato::listagem(r);
    std::fwrite(saida.data(), 1, saida.size(), stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}
