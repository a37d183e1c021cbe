#!/usr/bin/env bash
# Writes the fuzz targets' seed corpus and the DICOMDIR target's medium into
# OUT (the build tree's fuzz folder; nothing here is committed):
#   OUT/corpus/dicom     data sets: pydicom's test files, and small images
#                        written by pydicom and converted with DCMTK's tools
#                        into every transfer syntax and codec DCMTK writes
#   OUT/corpus/dicomdir  DICOMDIRs: pydicom's, and dcmmkdir's (with icons)
#   OUT/corpus/pictures  picture files of every kind Qt reads here
#   OUT/corpus/dib       packed DIBs
#   OUT/media            the files those DICOMDIRs reference
# Usage: bash fuzz/make_corpus.sh OUT
set -euo pipefail
out=$(realpath -m "${1:?usage: make_corpus.sh OUT}")
here=$(cd "$(dirname "$0")" && pwd)
pydicom_files=${ZV_PYDICOM_TEST_FILES:-/usr/lib/python3/dist-packages/pydicom/data/test_files}

work="$out/seed-work"
corpus="$out/corpus"
media="$out/media"
rm -rf "$work" "$corpus" "$media"
mkdir -p "$work" "$corpus"/{dicom,dicomdir,pictures,dib} "$media"

/usr/bin/python3 "$here/make_seeds.py" "$work"
cp "$work"/pictures/* "$corpus/pictures/"
cp "$work"/dib/* "$corpus/dib/"

# pydicom's data sets (its DICOMDIRs go to their own folder; its images under
# dicomdirtests are data sets too).
find "$pydicom_files" -maxdepth 1 -type f -name '*.dcm' -exec cp -t "$corpus/dicom" {} +
find "$pydicom_files/dicomdirtests" -type f ! -name 'DICOMDIR*' ! -name '*.txt' -print0 |
    while IFS= read -r -d '' f; do
        cp "$f" "$corpus/dicom/pydicom_dir_$(basename "$(dirname "$f")")_$(basename "$f")"
    done
find "$pydicom_files/dicomdirtests" -maxdepth 1 -type f -name 'DICOMDIR*' -exec cp -t "$corpus/dicomdir" {} +

# One DCMTK tool run; a conversion the tool refuses for this image (baseline
# JPEG of 16-bit samples ...) is simply not a seed.
convert() {
    local dest=$1
    shift
    "$@" "$dest" >/dev/null 2>&1 || rm -f "$dest"
}

cp "$work"/base/*.dcm "$corpus/dicom/"
for src in "$work"/base/*.dcm; do
    name=$(basename "$src" .dcm)
    d="$corpus/dicom/$name"
    convert "${d}_implicit.dcm" dcmconv +ti "$src"
    convert "${d}_bigendian.dcm" dcmconv +tb "$src"
    convert "${d}_deflated.dcm" dcmconv +td "$src"
    convert "${d}_undefined_lengths.dcm" dcmconv -e "$src"
    convert "${d}_rle.dcm" dcmcrle "$src"
    convert "${d}_jpegls.dcm" dcmcjpls "$src"
    convert "${d}_jpegls_near.dcm" dcmcjpls +en "$src"
    convert "${d}_jpegls_sample_interleaved.dcm" dcmcjpls +is "$src"
    convert "${d}_jpegls_not_interleaved.dcm" dcmcjpls +in "$src"
    convert "${d}_jpeg_lossless_sv1.dcm" dcmcjpeg +e1 "$src"
    convert "${d}_jpeg_lossless_sv6.dcm" dcmcjpeg +el "$src"
    convert "${d}_jpeg_baseline.dcm" dcmcjpeg +eb "$src"
    convert "${d}_jpeg_extended.dcm" dcmcjpeg +ee "$src"
    convert "${d}_jpeg_progressive.dcm" dcmcjpeg +ep "$src"
    convert "${d}_jpeg_spectral.dcm" dcmcjpeg +es "$src"
done
for src in "$work"/base/rgb*.dcm; do
    d="$corpus/dicom/$(basename "$src" .dcm)"
    convert "${d}_jpeg_baseline_rgb.dcm" dcmcjpeg +eb +cr "$src"
    convert "${d}_jpeg_baseline_ybr444.dcm" dcmcjpeg +eb +s4 "$src"
    convert "${d}_jpeg_baseline_ybr411.dcm" dcmcjpeg +eb +n1 "$src"
    convert "${d}_jpeg_baseline_ybr422full.dcm" dcmcjpeg +eb +n2 "$src"
done
# Secondary captures made from picture files (JPEG kept as it is, BMP unpacked).
convert "$corpus/dicom/img2dcm_rgb_jpeg.dcm" img2dcm -i JPEG "$work/pictures/rgb.jpg"
convert "$corpus/dicom/img2dcm_grey_jpeg.dcm" img2dcm -i JPEG "$work/pictures/grey.jpg"
convert "$corpus/dicom/img2dcm_progressive_jpeg.dcm" img2dcm -i JPEG "$work/pictures/rgb_progressive.jpg"
convert "$corpus/dicom/img2dcm_rgb_bmp.dcm" img2dcm -i BMP "$work/pictures/rgb.bmp"
convert "$corpus/dicom/img2dcm_grey_bmp.dcm" img2dcm -i BMP "$work/pictures/grey.bmp"

# The medium: pydicom's directory test files where its DICOMDIRs expect them ...
(cd "$pydicom_files/dicomdirtests" && find . -type f ! -name 'DICOMDIR*' ! -name '*.txt' -print0 |
    while IFS= read -r -d '' f; do
        mkdir -p "$media/$(dirname "$f")"
        cp "$f" "$media/$f"
    done)
# ... and a medium of DCMTK's own: one patient, images in several codecs under
# DICOM file names, catalogued by dcmmkdir with icons.
mkdir -p "$media/ZVFUZZ"
n=0
for f in grey8 ct16_signed grey8_3frames rgb mr12_2frames_odd_rle grey8_jpeg_baseline \
    ct16_signed_jpegls rgb_jpeg_baseline_rgb palette cr10_mono1_jpeg_lossless_sv1 rgb_2frames_rle; do
    [ -f "$corpus/dicom/$f.dcm" ] || continue
    n=$((n + 1))
    cp "$corpus/dicom/$f.dcm" "$media/ZVFUZZ/IM$(printf '%06d' $n)"
done
(cd "$media" &&
    dcmmkdir +r +I -Nxc -Nec -Nrc +X -Xs 16 +D "$corpus/dicomdir/dcmmkdir_icons" ZVFUZZ >/dev/null 2>&1 &&
    dcmmkdir +r +I -Nxc -Nec -Nrc +D "$corpus/dicomdir/dcmmkdir_plain" ZVFUZZ >/dev/null 2>&1 &&
    dcmconv +ti "$corpus/dicomdir/dcmmkdir_icons" "$corpus/dicomdir/dcmmkdir_icons_implicit" >/dev/null 2>&1) ||
    { echo "make_corpus: dcmmkdir failed" >&2; exit 1; }

for kind in dicom dicomdir pictures dib; do
    echo "make_corpus: $kind $(find "$corpus/$kind" -type f | wc -l) seeds"
done
