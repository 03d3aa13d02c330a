#include "listek.h"

TListek *Listek = nullptr;

const FormLayout<TListek> TListek::Layout = {
    .Name = "Listek", .Caption = "Jídelní  Lístek"_cp, .ClientWidth = 632, .ClientHeight = 436,
    .Color = clWhite};
