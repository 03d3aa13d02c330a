#include "pruvodce.h"

TPruvodce *Pruvodce = nullptr;

const FormLayout<TPruvodce> TPruvodce::Layout = {
    .Name = "Pruvodce", .Caption = "Průvodce vlastností pokrmáku"_cp, .ClientWidth = 449,
    .ClientHeight = 327, .OnCreate = &TPruvodce::FormCreate};

void TPruvodce::FormCreate(TObject *) {}
