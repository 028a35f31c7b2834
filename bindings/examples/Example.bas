Attribute VB_Name = "Example"
' Example.bas: two combinations judged and the best of three rows, through Brovanta.bas (untested: no VB runtime here).
Option Explicit

Public Sub Main()
    Dim s As BrovantaSettings
    s.ParityTestOn = True                 ' two to four even numbers
    s.EvenCountAllowed(2) = True: s.EvenCountAllowed(3) = True: s.EvenCountAllowed(4) = True
    LoadSettings s
    Debug.Print Keeps6(3, 8, 15, 22, 36, 41), Keeps6(2, 4, 6, 8, 10, 11)   ' True False
    GetParametersOpt 3, 6, 3              ' three rows; covering means more than 3 numbers shared
    NapuniTempreducedSys 1, 2, 3, 4, 5, 6, 0
    NapuniTempreducedSys 3, 4, 5, 6, 7, 8, 0
    NapuniTempreducedSys 5, 6, 7, 8, 9, 10, 0
    Debug.Print "best row"; Optimizacija()
End Sub
