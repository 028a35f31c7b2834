{ Brovanta.pas: the Brovanta library's eight exports for Delphi and Free Pascal, bound when the program is linked. }
unit Brovanta;

{ Usage:

    uses Brovanta, BrovantaTypes;
    var S: TBrovantaSettings;
    begin
      S := BrovantaNoSettings;
      S.ParityTestOn := True;                 // two to four even numbers
      S.EvenCountAllowed[2] := True; S.EvenCountAllowed[3] := True; S.EvenCountAllowed[4] := True;
      LoadSettings(S);
      if dSkrati6(3, 8, 15, 22, 36, 41) then WriteLn('keep');
    end.

  The program needs brovanta.dll (Windows) or libbrovanta.so.1 (Linux) at
  start-up; to load it later, or from a path of your own, use BrovantaDynamic.

  Exports are imported by name. Define BROVANTA_BY_INDEX (Windows only) to
  import them by ordinal. Mind the order: ordinals 4, 5 and 6 are dSkrati7,
  dSkrati6 and dSkrati5, the larger combination having the smaller ordinal.

  The conventions (stdcall on 32-bit Windows, cdecl elsewhere) and the
  LongBool results are explained in BrovantaTypes. GetParameters1 takes 56
  values with HighLowLimit last (argument 56, after the span bounds, not beside
  the low-count flags): prefer LoadSettings with a TBrovantaSettings record. }

{$IFDEF FPC}{$MODE DELPHI}{$ENDIF}

interface

uses BrovantaTypes;

const
{$IFDEF MSWINDOWS}
  BrovantaLibrary = 'brovanta.dll';
{$ELSE}
  {$IFDEF FPC}
  BrovantaLibrary = 'brovanta';  { links -lbrovanta }
  {$ELSE}
  BrovantaLibrary = 'libbrovanta.so.1';
  {$ENDIF}
{$ENDIF}

procedure GetParametersOpt(RowCount, NumbersPerRow, MatchThreshold: LongInt);
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF};
function Optimizacija: LongInt;
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF};
procedure NapuniTempreducedSys(N1, N2, N3, N4, N5, N6, N7: LongInt);
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF};
function dSkrati7(N1, N2, N3, N4, N5, N6, N7: LongInt): LongBool;
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF};
function dSkrati6(N1, N2, N3, N4, N5, N6: LongInt): LongBool;
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF};
function dSkrati5(N1, N2, N3, N4, N5: LongInt): LongBool;
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF};
procedure GetParameters2(P1, P2, P3, P4, P5, P6, P7, P8, P9, P10, P11, P12, P13, P14, P15: LongInt);
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF};
procedure GetParameters1(A1, A2, A3, A4, A5, A6, A7, A8, A9, A10, A11, A12, A13, A14,
  A15, A16, A17, A18, A19, A20, A21, A22, A23, A24, A25, A26, A27, A28, A29, A30, A31, A32, A33,
  A34, A35, A36, A37, A38, A39, A40, A41, A42, A43, A44, A45, A46, A47, A48, A49, A50, A51, A52,
  A53, A54, A55, A56: LongInt); {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF};

{ GetParameters1 and GetParameters2 from the record. }
procedure LoadSettings(const S: TBrovantaSettings);

implementation

{$IF Defined(BROVANTA_BY_INDEX) and Defined(MSWINDOWS)}
procedure GetParametersOpt; external BrovantaLibrary index 1;
function Optimizacija; external BrovantaLibrary index 2;
procedure NapuniTempreducedSys; external BrovantaLibrary index 3;
function dSkrati7; external BrovantaLibrary index 4;
function dSkrati6; external BrovantaLibrary index 5;
function dSkrati5; external BrovantaLibrary index 6;
procedure GetParameters2; external BrovantaLibrary index 7;
procedure GetParameters1; external BrovantaLibrary index 8;
{$ELSE}
procedure GetParametersOpt; external BrovantaLibrary name 'GetParametersOpt';
function Optimizacija; external BrovantaLibrary name 'Optimizacija';
procedure NapuniTempreducedSys; external BrovantaLibrary name 'NapuniTempreducedSys';
function dSkrati7; external BrovantaLibrary name 'dSkrati7';
function dSkrati6; external BrovantaLibrary name 'dSkrati6';
function dSkrati5; external BrovantaLibrary name 'dSkrati5';
procedure GetParameters2; external BrovantaLibrary name 'GetParameters2';
procedure GetParameters1; external BrovantaLibrary name 'GetParameters1';
{$IFEND}

procedure LoadSettings(const S: TBrovantaSettings);
begin
  BrovantaPassSettings(S, GetParameters1, GetParameters2);
end;

end.
