#pragma once
// Rows another instance may change (two programs on one server): a screen keeps each row it
// shows as the server sent it, and a save or a delete reads the row again with a lock
// ("... For Update") inside its transaction and goes on only when the two are the same.
// Otherwise nothing is written, the user is told, and the screen shows the row as it is now.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ado {
class Recordset;
}

namespace fintaro {

// A row as it was read: every column of the recordset, by name, with its value exactly as
// the server sent it (no conversion, so any change of any column shows).
class LinhaLida {
public:
    LinhaLida() = default;
    // The current row of `rs`.
    explicit LinhaLida(ado::Recordset& rs);
    bool vazia() const { return colunas_.empty(); }
    // Whether the current row of `rs` holds the same columns with the same values.
    bool igual(ado::Recordset& rs) const;
    bool operator==(const LinhaLida&) const = default;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> colunas_;
};

// A transaction on ConexaoDb, rolled back when it ends without `confirmar` (an error that
// leaves the scope included). Nothing waits on the user while one is open: the locks it
// holds would keep the other programs waiting.
class TransacaoDb {
public:
    TransacaoDb();
    ~TransacaoDb();
    TransacaoDb(const TransacaoDb&) = delete;
    TransacaoDb& operator=(const TransacaoDb&) = delete;
    void confirmar();
    // Rolls back now (before a message is shown); a link lost meanwhile took it already.
    void desfazer() noexcept;

private:
    bool aberta_ = false;
};

// What the screens tell when the row changed since it was read, in the words of the
// messages about a row another user deleted.
inline constexpr const char* MsgRegistroAlterado =
    "<b>Atenção</b>: O registro que você está alterando foi modificado por outro usuário depois que você o abriu. "
    "As suas alterações não foram salvas.<br><br>O registro será exibido como está agora.";
inline constexpr const char* MsgExclusaoRegistroAlterado =
    "<b>Atenção</b>: A exclusão não foi efetuada porque o registro foi modificado por outro usuário depois que você "
    "o abriu.<br><br>O registro será exibido como está agora.";
inline constexpr const char* MsgLancamentoAlterado =
    "<b>Atenção</b>: Este lançamento foi modificado por outro usuário depois que você o abriu. As suas alterações "
    "não foram salvas.<br><br>O lançamento será exibido como está agora.";
// The save of an entry that another user changed since it was read: the typing is still on the
// form, and the person chooses what becomes of it. The buttons, from the left; Esc is the last.
inline constexpr const char* MsgConflitoLancamento =
    "<b>Atenção</b>: Este lançamento foi modificado por outro usuário depois que você o abriu. As suas alterações "
    "<u>ainda não foram salvas</u>.<br><br><b>Salvar como novo</b>: o que você digitou é salvo como um novo "
    "lançamento, e o do outro usuário fica como ele o deixou.<br><b>Descartar</b>: o lançamento é exibido como está "
    "agora, sem o que você digitou.<br><b>Continuar editando</b>: o lançamento é exibido como o outro usuário o "
    "deixou, com o que você alterou por cima; ao salvar, as suas alterações substituirão as dele.";
inline constexpr const char* BotaoSalvarComoNovo = "&Salvar como novo";
inline constexpr const char* BotaoDescartar = "&Descartar";
inline constexpr const char* BotaoContinuarEditando = "&Continuar editando";
// The confirmation of a save over another user's change, after Continuar editando.
inline constexpr const char* PerguntaSalvarSobreOutro =
    "Confirma as alterações? Elas substituirão a alteração que o outro usuário fez neste lançamento.";
inline constexpr const char* MsgExclusaoLancamentoAlterado =
    "<b>Atenção</b>: A exclusão não foi efetuada porque este lançamento foi modificado por outro usuário depois que "
    "você o abriu.<br><br>O lançamento será exibido como está agora.";
inline constexpr const char* MsgParcelaAlterada =
    "<b>Atenção</b>: Esta parcela foi modificada ou excluída por outro usuário depois que você abriu o lançamento. "
    "Nada foi alterado.<br><br>O lançamento será exibido como está agora.";

}  // namespace fintaro
