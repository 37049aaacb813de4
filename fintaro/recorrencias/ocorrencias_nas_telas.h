#pragma once
// The entry forms' side of the recurring bills: an open due date saved or deleted there is
// changed through its series, this one only or this and the following ones, as the person
// answers the scope question.

namespace fintaro {

// Puts the recurring bills' road behind the entry forms' (fintaro/entries/ocorrencias.h).
void InstalarRecorrencias();

}  // namespace fintaro
