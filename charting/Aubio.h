#pragma once
// aubio's objects, each owned by a unique_ptr that frees it the way aubio asks.
#include <aubio/aubio.h>

#include <memory>

namespace charting::aubio {

template <typename T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* object) const {
        if (object) Free(object);
    }
};

using Vector = std::unique_ptr<fvec_t, Deleter<fvec_t, del_fvec>>;
using Spectrum = std::unique_ptr<cvec_t, Deleter<cvec_t, del_cvec>>;
using Onset = std::unique_ptr<aubio_onset_t, Deleter<aubio_onset_t, del_aubio_onset>>;
using Tempo = std::unique_ptr<aubio_tempo_t, Deleter<aubio_tempo_t, del_aubio_tempo>>;
using PhaseVocoder = std::unique_ptr<aubio_pvoc_t, Deleter<aubio_pvoc_t, del_aubio_pvoc>>;
using SpectralDescription = std::unique_ptr<aubio_specdesc_t, Deleter<aubio_specdesc_t, del_aubio_specdesc>>;

} // namespace charting::aubio
