#!/usr/bin/env bash
# Writes the fuzz targets' seed corpus and the DICOMDIR target's medium into
# OUT (the build tree's fuzz folder; nothing here is committed):
#   OUT/corpus/dicom     data sets: pydicom's test files, and small images
#                        written by pydicom and converted with DCMTK's tools
#                        into every transfer syntax and codec DCMTK writes
#   OUT/corpus/dicomdir  DICOMDIRs: pydicom's, and dcmmkdir's (with icons)
#   OUT/corpus/pictures  picture files of every kind Qt reads here
#   OUT/corpus/dib       packed DIBs
#   OUT/corpus/clips     small clips the ffmpeg tool writes in many codecs and
#                        containers, and multi-page TIFF and GIF pictures
#   OUT/corpus/print     printer answers: sessions of the print target with
#                        DCMTK's print server dcmprscp, recorded by the target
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
mkdir -p "$work" "$corpus"/{dicom,dicomdir,pictures,dib,clips,print} "$media"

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

# Clips: a moving test picture, a few frames of 32 x 24, in each codec and
# container FFmpeg writes that the clip source may meet (B pictures, grey,
# palette, intra-only and audio beside the video among them).
clip() {
    local name=$1 rate=$2 fmt=$3
    shift 3
    ffmpeg -nostdin -v error -y -f lavfi -i "testsrc=size=32x24:rate=$rate" -frames:v 9 -pix_fmt "$fmt" "$@" \
        "$corpus/clips/$name" >/dev/null 2>&1 || rm -f "$corpus/clips/$name"
}
clip mpeg1.mpg 25 yuv420p -c:v mpeg1video -bf 2 -g 4
clip mpeg2.mpg 25 yuv420p -c:v mpeg2video -bf 2 -g 4
clip mpeg2_es.mpv 25 yuv420p -c:v mpeg2video -bf 1 -g 3 -f mpeg2video
clip mpeg1_es.mpv 10 yuv420p -c:v mpeg1video -f mpeg1video
clip mpeg2_ts.mpg 25 yuv420p -c:v mpeg2video -bf 2 -g 5 -f mpegts
clip mpeg2_422.mpg 25 yuv422p -c:v mpeg2video -g 3 -color_primaries bt709 -color_trc bt709 -colorspace bt709
clip mpeg2_full.mpg 25 yuvj420p -c:v mpeg2video -strict -1 -g 3 -color_range pc
clip mpeg4.avi 15 yuv420p -c:v mpeg4 -bf 2 -g 4
clip mpeg4_qpel.avi 15 yuv420p -c:v mpeg4 -qpel 1 -mpv_flags +qp_rd -g 30
clip msmpeg4v2.avi 15 yuv420p -c:v msmpeg4v2 -g 3
clip msmpeg4.avi 15 yuv420p -c:v msmpeg4 -g 3
clip wmv2.avi 15 yuv420p -c:v wmv2 -g 3
clip h263p.avi 15 yuv420p -c:v h263p -g 3
clip flv.avi 15 yuv420p -c:v flv -g 3
clip h264.avi 25 yuv420p -c:v libx264 -bf 2 -g 4 -preset ultrafast
clip h264_cabac.mpg 25 yuv420p -c:v libx264 -bf 3 -g 5 -f mpegts
clip mjpeg.avi 10 yuvj422p -c:v mjpeg
clip mjpeg_grey.avi 10 gray -c:v mjpeg -strict -1
clip raw_bgr24.avi 10 bgr24 -c:v rawvideo
clip raw_grey.avi 10 gray -c:v rawvideo
clip raw_pal8.avi 10 pal8 -c:v rawvideo
clip raw_yuv420.avi 10 yuv420p -c:v rawvideo
clip ffv1.avi 10 yuv420p -c:v ffv1
clip ffv1_grey16.avi 10 gray16le -c:v ffv1
clip huffyuv.avi 10 yuv422p -c:v huffyuv
clip ffvhuff.avi 10 yuv420p -c:v ffvhuff
clip png.avi 10 rgb24 -c:v png
clip cinepak.avi 10 rgb24 -c:v cinepak
clip msvideo1.avi 10 rgb555le -c:v msvideo1
clip zmbv.avi 10 bgr0 -c:v zmbv
clip utvideo.avi 10 yuv444p -c:v utvideo
clip magicyuv.avi 10 gbrp -c:v magicyuv
clip vp8.avi 10 yuv420p -c:v libvpx -g 3
clip theora.avi 10 yuv420p -c:v libtheora -g 3
# Clips with a sound stream beside the video.
ffmpeg -nostdin -v error -y -f lavfi -i "testsrc=size=32x24:rate=25" -f lavfi -i "sine=frequency=440:duration=1" \
    -frames:v 9 -c:v mpeg4 -c:a pcm_s16le -ar 8000 "$corpus/clips/with_audio.avi" >/dev/null 2>&1 ||
    rm -f "$corpus/clips/with_audio.avi"
ffmpeg -nostdin -v error -y -f lavfi -i "testsrc=size=32x24:rate=25" -f lavfi -i "sine=frequency=440:duration=1" \
    -frames:v 9 -c:v mpeg1video -c:a mp2 -ar 32000 "$corpus/clips/with_audio.mpg" >/dev/null 2>&1 ||
    rm -f "$corpus/clips/with_audio.mpg"
# Multi-page pictures: the TIFF and GIF pages the picture seeds have, and more.
cp "$work"/pictures/pages_lzw.tif "$work"/pictures/anim.gif "$corpus/clips/"
ffmpeg -nostdin -v error -y -f lavfi -i "testsrc=size=32x24:rate=10" -frames:v 6 \
    "$corpus/clips/pages.gif" >/dev/null 2>&1 || rm -f "$corpus/clips/pages.gif"
/usr/bin/python3 - "$corpus/clips" <<'PY'
import sys
from PIL import Image, ImageDraw
out = sys.argv[1]
pages = []
for k in range(5):
    im = Image.new("RGB", (20, 14), (30 * k, 255 - 40 * k, 90))
    ImageDraw.Draw(im).rectangle([k, k, 10 + k, 8], fill=(255, 255, 255))
    pages.append(im)
pages[0].save(f"{out}/pages_raw.tif", save_all=True, append_images=pages[1:])
pages[0].save(f"{out}/pages_deflate.tif", save_all=True, append_images=pages[1:], compression="tiff_adobe_deflate")
pages[0].save(f"{out}/pages_jpeg.tif", save_all=True, append_images=pages[1:], compression="jpeg")
grey = [p.convert("L") for p in pages]
grey[0].save(f"{out}/pages_grey_packbits.tif", save_all=True, append_images=grey[1:], compression="packbits")
mixed = [pages[0], grey[1].resize((9, 30)), pages[2].convert("1"), pages[3].convert("P")]
mixed[0].save(f"{out}/pages_mixed.tif", save_all=True, append_images=mixed[1:])
pal = [p.convert("P", palette=Image.ADAPTIVE, colors=8) for p in pages]
pal[0].save(f"{out}/pages_disposal.gif", save_all=True, append_images=pal[1:], duration=[40, 80, 20, 60, 100],
            disposal=[0, 1, 2, 3, 2], loop=0, optimize=False)
PY

# Printer answers, recorded by the print target against dcmprscp (greyscale
# only) taking every display format, then only one picture a film.
record_print() {
    local formats=$1 tag=$2 dir port pid
    dir=$(mktemp -d)
    port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    mkdir -p "$dir/db"
    cat >"$dir/printer.cfg" <<CFG
[[GENERAL]]
[DATABASE]
Directory = $dir/db
[PRINT]
DetailedLog = false
BinaryLog = false
DeletePrintJobs = true
[[COMMUNICATION]]
[FILMPRINTER]
Aetitle = FILMPRINTER
Description = seed printer
Hostname = localhost
Port = $port
Type = LOCALPRINTER
ImplicitOnly = false
DisableNewVRs = false
MaxPDU = 16384
DisplayFormat = $formats
FilmDestination = MAGAZINE\PROCESSOR
FilmSizeID = 14INX17IN\8INX10IN
MagnificationType = CUBIC\REPLICATE
MediumType = BLUE FILM\PAPER
BorderDensity = BLACK\WHITE
EmptyImageDensity = BLACK\WHITE
MaxDensity = 320
MinDensity = 20
SupportsPresentationLUT = false
Supports12Bit = true
SupportsImageSize = true
SupportsTrim = true
CFG
    (cd "$dir" && exec dcmprscp -c "$dir/printer.cfg" -p FILMPRINTER >"$dir/log" 2>&1) &
    pid=$!
    for _ in $(seq 50); do
        (echo >"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
        sleep 0.1
    done
    ZV_FUZZ_PRINT_RECORD="$dir/seeds $port" "$out/fuzz_print_response" >/dev/null 2>&1 || true
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    for f in "$dir"/seeds/*; do
        [ -f "$f" ] && cp "$f" "$corpus/print/${tag}_$(basename "$f")"
    done
    rm -rf "$dir"
}
if [ -x "$out/fuzz_print_response" ]; then
    record_print '1,1\1,2\2,2\2,3' all
    record_print '1,1' one
fi
[ -n "$(ls -A "$corpus/print")" ] || { echo "make_corpus: no print sessions recorded" >&2; exit 1; }
# dcmprscp sends no event reports: the same greyscale sessions with printer
# status reports (N-EVENT-REPORT) before the film session's answer, each
# answered by the session before the next piece comes.
/usr/bin/python3 - "$corpus/print" <<'PY'
import struct, sys
out = sys.argv[1]

def element(group, elem, value):
    return struct.pack("<HHI", group, elem, len(value)) + value

def uid(text):
    b = text.encode()
    return b + b"\0" * (len(b) % 2)

def event_report(message_id, event_type, pcid=1):
    body = (element(0, 0x0002, uid("1.2.840.10008.5.1.1.16")) + element(0, 0x0100, struct.pack("<H", 0x0100)) +
            element(0, 0x0110, struct.pack("<H", message_id)) + element(0, 0x0800, struct.pack("<H", 0x0101)) +
            element(0, 0x1000, uid("1.2.840.10008.5.1.1.17")) + element(0, 0x1002, struct.pack("<H", event_type)))
    command = element(0, 0x0000, struct.pack("<I", len(body))) + body
    pdv = struct.pack(">I", len(command) + 2) + bytes([pcid, 0x03]) + command
    return b"\x04\x00" + struct.pack(">I", len(pdv)) + pdv

cut = b"#ZV#"
seed = open(f"{out}/all_dcmprscp_01_0", "rb").read()
job, pieces = seed[:1], seed[1:].split(cut)
for n in (1, 3):
    reports = [event_report(0x7000 + k, 1 + k % 3) for k in range(n)]
    varied = pieces[:2] + reports + pieces[2:]
    open(f"{out}/events_{n}_dcmprscp_01_0", "wb").write(job + cut.join(varied))
PY

for kind in dicom dicomdir pictures dib clips print; do
    echo "make_corpus: $kind $(find "$corpus/$kind" -type f | wc -l) seeds"
done
