#include "jidla.h"

TJidla *Jidla = nullptr;

const FormLayout<TJidla> TJidla::Layout = {
    .Name = "Jidla", .Caption = "Seznam jídel "_cp, .ClientWidth = 495, .ClientHeight = 366,
    .OnCreate = &TJidla::FormCreate};

void TJidla::FormCreate(TObject *) {}
