#pragma once
// The module modCombo: fills the combo boxes with fixed lists and with rows of the database,
// and selects items by text or by key. Every item carries its key as ItemData.

#include <cstdint>
#include <string>
#include <string_view>

namespace pelisk {
class USComboBox;
}

namespace fintaro {

void setItemIndexByText(pelisk::USComboBox& Combo, std::string_view TextoProcurado);
void setItemIndexByData(pelisk::USComboBox& Combo, std::int32_t Codigo);
std::string DefineTipoConta(std::int32_t Codigo);

void setComboSexo(pelisk::USComboBox& Combo, bool IncluirTraco);
void setComboUf(pelisk::USComboBox& Combo, bool IncluirTraco);
void setComboTipoPessoa(pelisk::USComboBox& Combo, bool IncluirTraco);
void setComboGrupoContato(pelisk::USComboBox& Combo, bool IncluirTraco);
void setComboPotencial(pelisk::USComboBox& Combo, bool IncluirTraco);

void setComboLogin(pelisk::USComboBox& Combo);
void setComboTiposContas(pelisk::USComboBox& Combo, bool IncluirTraco);
void setComboClientes(pelisk::USComboBox& Combo, bool IncluirTraco);
void setComboFornecedores(pelisk::USComboBox& Combo, bool IncluirTraco);
void setComboBancos(pelisk::USComboBox& Combo, bool IncluirTraco);
// The categories by their paths ("Casa: Aluguel"), in the tree's order; typing any part of a
// path in the box finds it (ProcurarPorParte).
void setComboCategorias(pelisk::USComboBox& Combo, bool IncluirTraco);
// Every tag by name, after "-" (key 0: no tag chosen).
void setComboEtiquetas(pelisk::USComboBox& Combo);
// Letters typed in the box choose the first item that holds what was typed so far anywhere,
// letter case and accents aside; a pause starts again.
void ProcurarPorParte(pelisk::USComboBox& Combo);
void setComboContas(pelisk::USComboBox& Combo, bool IncluirTraco, bool SelecionarPadrao);

}  // namespace fintaro
