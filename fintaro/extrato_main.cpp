// fintaro-extrato ler ARQUIVO: what the statement readers read from a bank's file, one line
// per statement line (date, amount, import key, description), then the statement's balance.
// Every file ends in the listing (exit 0) or in a message in Portuguese on standard error
// (exit 1): a file that cannot be read, one the readers refuse, memory running out.
#include <cstdio>
#include <new>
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
    try {
        const auto r = fintaro::extrato::ler_arquivo(argv[2]);
        if (r.erro) {
            std::fprintf(stderr, "%s: %s\n", argv[2], r.erro->motivo.c_str());
            return 1;
        }
        if (!fintaro::extrato::escrever_listagem(r, stdout)) {
            std::fprintf(stderr, "%s: não foi possível escrever a listagem\n", argv[2]);
            return 1;
        }
        return 0;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s: memória insuficiente para ler o arquivo\n", argv[2]);
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: erro ao ler o arquivo (%s)\n", argv[2], e.what());
        return 1;
    }
}
