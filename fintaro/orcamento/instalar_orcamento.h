#pragma once
// The budget in the program: the entry forms' word after a save (an expense that took its
// category past its budget says so, and the save goes on).

#include <string>
#include <vector>

namespace fintaro {

struct CabecalhoLancamento;
struct ParcelaLancamento;

// Sets the entry forms' hook (AvisoAoGravarLancamento).
void InstalarOrcamento();

// The balloon's words for what a form saved: empty unless it is an expense whose category, in
// the month of one of its rows, is now past its budget (the first such month).
std::string AvisoDoLancamento(const CabecalhoLancamento& cab, const std::vector<ParcelaLancamento>& parcelas);

}  // namespace fintaro
