#pragma once
// The entry forms' side of the recurring bills: an open occurrence saved or deleted there is
// changed through its series, this one only or this and the following ones, as the person
// chooses.

namespace fintaro {

// Puts the occurrences' road behind the entry forms' hook (TratarOcorrencia).
void InstalarRecorrencias();

}  // namespace fintaro
