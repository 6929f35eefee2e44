// Linked into every test that loads pictures: they are decoded by the decoder program built
// with the tests, wherever the test runs from.
#include "decoder/client.h"

namespace {

const bool kDecoderNamed = (decoder::SetProgram(QStringLiteral(TSUBU_TEST_DECODER)), true);

}  // namespace
